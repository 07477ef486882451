#include "Platform/SDL/SDLKeys.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "App/Key.h"

namespace Veltrane
{
    namespace
    {
        struct ScancodeKey
        {
            SDL_Scancode scancode;
            int key;
        };

        // Only the keys a desktop keyboard shares with the engine's numbering; Caps Lock,
        // Num Lock, the ISO section key and keypad equals stay untranslated.
        const ScancodeKey Table[] = {
            {SDL_SCANCODE_RETURN, Key::Enter},
            {SDL_SCANCODE_ESCAPE, Key::Escape},
            {SDL_SCANCODE_BACKSPACE, Key::BackSpace},
            {SDL_SCANCODE_TAB, Key::Tab},
            {SDL_SCANCODE_SPACE, Key::Space},
            {SDL_SCANCODE_MINUS, Key::Subtract},
            {SDL_SCANCODE_EQUALS, Key::Equals},
            {SDL_SCANCODE_LEFTBRACKET, Key::OpenBracket},
            {SDL_SCANCODE_RIGHTBRACKET, Key::CloseBracket},
            {SDL_SCANCODE_BACKSLASH, Key::Backslash},
            {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
            {SDL_SCANCODE_APOSTROPHE, Key::Quotes},
            {SDL_SCANCODE_GRAVE, Key::Tilde},
            {SDL_SCANCODE_COMMA, Key::Comma},
            {SDL_SCANCODE_PERIOD, Key::Period},
            {SDL_SCANCODE_SLASH, Key::Slash},
            {SDL_SCANCODE_INSERT, Key::Insert},
            {SDL_SCANCODE_HOME, Key::Home},
            {SDL_SCANCODE_PAGEUP, Key::PageUp},
            {SDL_SCANCODE_DELETE, Key::Delete},
            {SDL_SCANCODE_END, Key::End},
            {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
            {SDL_SCANCODE_RIGHT, Key::Right},
            {SDL_SCANCODE_LEFT, Key::Left},
            {SDL_SCANCODE_DOWN, Key::Down},
            {SDL_SCANCODE_UP, Key::Up},
            {SDL_SCANCODE_KP_DIVIDE, Key::NumPadDivide},
            {SDL_SCANCODE_KP_MULTIPLY, Key::NumPadMultiply},
            {SDL_SCANCODE_KP_MINUS, Key::NumPadSubtract},
            {SDL_SCANCODE_KP_PLUS, Key::NumPadAddition},
            {SDL_SCANCODE_KP_ENTER, Key::Enter},
            {SDL_SCANCODE_KP_PERIOD, Key::NumPadPeriod},
            {SDL_SCANCODE_KP_0, Key::NumPad0},
        };
    }

    int TranslateScancode(const int scancode)
    {
        // Letters, digits, function keys and keypad digits run in order in both numberings.
        if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return Key::A + scancode - SDL_SCANCODE_A;
        if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return Key::D1 + scancode - SDL_SCANCODE_1;
        if (scancode == SDL_SCANCODE_0) return Key::D0;
        if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return Key::F1 + scancode - SDL_SCANCODE_F1;
        if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
            return Key::NumPad1 + scancode - SDL_SCANCODE_KP_1;
        for (const ScancodeKey& entry : Table)
        {
            if (entry.scancode == scancode) return entry.key;
        }
        return -1;
    }

    bool ServerKeys::Held(const int code) const
    {
        return map && code >= 0 && code < Codes && (map[code / 8] & (1 << (code % 8))) != 0;
    }

    ServerKeys ReadServerKeys(const SDL_Event& event)
    {
        ServerKeys keys;
#if defined(SDL_VIDEO_DRIVER_X11)
        const SDL_SysWMmsg* const message = event.syswm.msg;
        if (event.type != SDL_SYSWMEVENT || !message || message->subsystem != SDL_SYSWM_X11) return keys;
        const XEvent& native = message->msg.x11.event;
        switch (native.type)
        {
        case KeyPress:
        case KeyRelease:
            // The protocol's key numbers are bytes.
            if (native.xkey.keycode >= ServerKeys::Codes) break;
            keys.kind = native.type == KeyPress ? ServerKeys::Press : ServerKeys::Release;
            keys.code = static_cast<int>(native.xkey.keycode);
            break;
        // The server sends it right after the focus or the pointer comes in.
        case KeymapNotify:
            keys.kind = ServerKeys::Map;
            keys.map = reinterpret_cast<const unsigned char*>(native.xkeymap.key_vector);
            break;
        default: break;
        }
#else
        static_cast<void>(event);
#endif
        return keys;
    }
}
