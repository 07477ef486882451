#pragma once

#include <array>

union SDL_Event;
struct SDL_Window;

namespace Veltrane
{
    // Translates an SDL scancode (the key's position, independent of the keyboard
    // layout) into the engine's key numbering; -1 for keys the engine does not name.
    // Modifier keys are not translated: they reach the window as modifier flags.
    int TranslateScancode(int scancode);

    // A key event of the display server itself, passed on by the library beside its own
    // (on X11): the server's presses and releases in their exact order, and the keys held
    // as the focus or the pointer arrives. The library's own events cannot tell a key held
    // on through a change of focus from one let go of meanwhile and pressed again.
    struct ServerKeys
    {
        enum Kind
        {
            Other,
            Press,
            Release,
            Map
        };
        static constexpr int Codes = 256;

        Kind kind = Other;
        // The server's number of the key pressed or let go: its place on the keyboard.
        int code = 0;
        // Of a map: a bit per server key number, set for the keys held.
        std::array<unsigned char, Codes / 8> map = {};

        bool Held(int code) const;
    };

    ServerKeys ReadServerKeys(const SDL_Event& event);

    // The server's map of the keys it holds now, asked of it over the window's connection (a
    // round trip); kind Other off X11.
    ServerKeys QueryServerKeys(SDL_Window* window);

    // The engine's key at each of the server's key numbers, by the server's name for the key's
    // place on the keyboard, as the library places its scancodes; -1 where the engine names no
    // key, modifiers included, and everywhere off X11. The library shows a key's number only
    // once it has heard the key.
    std::array<int, ServerKeys::Codes> PlaceServerKeys(SDL_Window* window);
}
