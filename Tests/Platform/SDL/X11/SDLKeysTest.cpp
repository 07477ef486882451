// The keys the X server names by their places on the keyboard, which tell the back end which
// key a server key number is before the library has shown it. The test server's keyboard is
// the usual one, so each key's symbol finds its number.
#include <gtest/gtest.h>

#include <array>

#include "App/Key.h"
#include "Platform/SDL/SDLKeys.h"
#include "ServerInput.h"

using Veltrane::Key;
using VeltraneTest::ServerInput;

TEST(SDLKeys, TheServersKeyPlacesGiveTheEngineKeys)
{
    Veltrane::Window* const window = Veltrane::Window::Create("A", 10, 20, 320, 240, Veltrane::Window::Hidden);
    ASSERT_NE(nullptr, window);
    const std::array<int, Veltrane::ServerKeys::Codes> keys =
        Veltrane::PlaceServerKeys(static_cast<Veltrane::SDLWindow*>(window)->native);
    Display* const display = ServerInput::LibraryDisplay(window);
    // Modifiers are no keys here: the library brings them back itself.
    const struct
    {
        const char* symbol;
        int key;
    } cases[] = {
        {"q", Key::Q},
        {"w", Key::W},
        {"p", Key::P},
        {"a", Key::A},
        {"l", Key::L},
        {"z", Key::Z},
        {"m", Key::M},
        {"1", Key::D1},
        {"0", Key::D0},
        {"space", Key::Space},
        {"Return", Key::Enter},
        {"Escape", Key::Escape},
        {"Tab", Key::Tab},
        {"BackSpace", Key::BackSpace},
        {"minus", Key::Subtract},
        {"equal", Key::Equals},
        {"bracketleft", Key::OpenBracket},
        {"semicolon", Key::Semicolon},
        {"apostrophe", Key::Quotes},
        {"grave", Key::Tilde},
        {"backslash", Key::Backslash},
        {"comma", Key::Comma},
        {"slash", Key::Slash},
        {"F1", Key::F1},
        {"F5", Key::F5},
        {"F12", Key::F12},
        {"Left", Key::Left},
        {"Up", Key::Up},
        {"Prior", Key::PageUp},
        {"Delete", Key::Delete},
        {"KP_Enter", Key::Enter},
        {"KP_Insert", Key::NumPad0},
        {"KP_End", Key::NumPad1},
        {"KP_Prior", Key::NumPad9},
        {"KP_Delete", Key::NumPadPeriod},
        {"KP_Add", Key::NumPadAddition},
        {"KP_Divide", Key::NumPadDivide},
        {"Shift_L", -1},
        {"Control_R", -1},
        {"Alt_L", -1},
        {"Super_L", -1},
        {"Caps_Lock", -1},
        {"Num_Lock", -1},
    };
    for (const auto& entry : cases)
    {
        const int code = XKeysymToKeycode(display, XStringToKeysym(entry.symbol));
        ASSERT_GT(code, 0) << entry.symbol;
        EXPECT_EQ(entry.key, keys[code]) << entry.symbol;
    }
    window->Release();
}
