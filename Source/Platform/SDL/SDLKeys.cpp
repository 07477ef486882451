/*
 * Gives keys the engine's numbers two ways: SDL scancodes through fixed ranges and a table, and
 * the X server's key numbers through the XKB names of their places on the keyboard, so that keys
 * in the server's own events can be matched to the engine's. On X11 it also asks the server for
 * the keys held (XQueryKeymap), reads the place names (XkbGetMap and XkbGetNames), and unpacks the
 * server's KeyPress, KeyRelease and KeymapNotify events that the library passes on as
 * SDL_SYSWMEVENT. Off X11 every query gives kind Other, or -1 for every key number.
 */
#include "Platform/SDL/SDLKeys.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#endif

#include <cstddef>
#include <cstring>
#include <string>

#include "App/Key.h"

namespace Veltrane
{
    namespace
    {
        // A key by the library's scancode and by the X server's name for its place on the
        // keyboard, which evdev and xfree86 keyboards share.
        struct ScancodeKey
        {
            SDL_Scancode scancode;
            // Compared whole with a server name cut to at most XkbKeyNameLength characters; "KP0"
            // is found only here, since Numbered's keypad range starts at 1.
            const char* place;
            int key;
        };

        // Only the keys a desktop keyboard shares with the engine's numbering; Caps Lock,
        // Num Lock, the ISO section key and keypad equals stay untranslated.
        const ScancodeKey Table[] = {
            {SDL_SCANCODE_RETURN, "RTRN", Key::Enter},
            {SDL_SCANCODE_ESCAPE, "ESC", Key::Escape},
            {SDL_SCANCODE_BACKSPACE, "BKSP", Key::BackSpace},
            {SDL_SCANCODE_TAB, "TAB", Key::Tab},
            {SDL_SCANCODE_SPACE, "SPCE", Key::Space},
            {SDL_SCANCODE_MINUS, "AE11", Key::Subtract},
            {SDL_SCANCODE_EQUALS, "AE12", Key::Equals},
            {SDL_SCANCODE_LEFTBRACKET, "AD11", Key::OpenBracket},
            {SDL_SCANCODE_RIGHTBRACKET, "AD12", Key::CloseBracket},
            {SDL_SCANCODE_BACKSLASH, "BKSL", Key::Backslash},
            {SDL_SCANCODE_SEMICOLON, "AC10", Key::Semicolon},
            {SDL_SCANCODE_APOSTROPHE, "AC11", Key::Quotes},
            {SDL_SCANCODE_GRAVE, "TLDE", Key::Tilde},
            {SDL_SCANCODE_COMMA, "AB08", Key::Comma},
            {SDL_SCANCODE_PERIOD, "AB09", Key::Period},
            {SDL_SCANCODE_SLASH, "AB10", Key::Slash},
            {SDL_SCANCODE_INSERT, "INS", Key::Insert},
            {SDL_SCANCODE_HOME, "HOME", Key::Home},
            {SDL_SCANCODE_PAGEUP, "PGUP", Key::PageUp},
            {SDL_SCANCODE_DELETE, "DELE", Key::Delete},
            {SDL_SCANCODE_END, "END", Key::End},
            {SDL_SCANCODE_PAGEDOWN, "PGDN", Key::PageDown},
            {SDL_SCANCODE_RIGHT, "RGHT", Key::Right},
            {SDL_SCANCODE_LEFT, "LEFT", Key::Left},
            {SDL_SCANCODE_DOWN, "DOWN", Key::Down},
            {SDL_SCANCODE_UP, "UP", Key::Up},
            {SDL_SCANCODE_KP_DIVIDE, "KPDV", Key::NumPadDivide},
            {SDL_SCANCODE_KP_MULTIPLY, "KPMU", Key::NumPadMultiply},
            {SDL_SCANCODE_KP_MINUS, "KPSU", Key::NumPadSubtract},
            {SDL_SCANCODE_KP_PLUS, "KPAD", Key::NumPadAddition},
            {SDL_SCANCODE_KP_ENTER, "KPEN", Key::Enter},
            {SDL_SCANCODE_KP_PERIOD, "KPDL", Key::NumPadPeriod},
            {SDL_SCANCODE_KP_0, "KP0", Key::NumPad0},
        };

        // The rows of digits and letters by their places: "AD02" is the second key of the row
        // above the home row. Digits and letters are their own engine codes.
        struct Row
        {
            const char* name;
            // Indexed from 1 by the number after the row's name.
            const char* keys;
        };
        // "AC" holds nine keys, so "AC10" and "AC11" fall past the row and reach the table as
        // Semicolon and Quotes; "AE11" likewise becomes Subtract.
        const Row Rows[] = {{"AE", "1234567890"}, {"AD", "QWERTYUIOP"}, {"AC", "ASDFGHJKL"}, {"AB", "ZXCVBNM"}};

        // The number after a place name's prefix ("FK05" gives 5), or 0 for another name.
        int Numbered(const std::string& place, const std::string& prefix)
        {
            // At least one character must follow the prefix, so a bare "FK" gives 0.
            if (place.size() <= prefix.size() || place.compare(0, prefix.size(), prefix) != 0) return 0;
            int number = 0;
            for (std::size_t i = prefix.size(); i < place.size(); ++i)
            {
                // A single non-digit rejects the whole name: "KPEN" gives 0 here and is matched by
                // the table instead.
                if (place[i] < '0' || place[i] > '9') return 0;
                number = number * 10 + (place[i] - '0');
            }
            return number;
        }

        // Tries the rows, then the function keys, then keypad digits, then the table, and gives -1
        // when none matches. For example, "AD02" gives row "AD", number 2 and the character 'W'.
        int PlaceKey(const std::string& place)
        {
            for (const Row& row : Rows)
            {
                const int number = Numbered(place, row.name);
                if (number >= 1 && number <= static_cast<int>(std::strlen(row.keys))) return row.keys[number - 1];
            }
            const int function = Numbered(place, "FK");
            // "FK13" and above match nothing here and, with no table entry, end at -1.
            if (function >= 1 && function <= 12) return Key::F1 + function - 1;
            const int keypad = Numbered(place, "KP");
            if (keypad >= 1 && keypad <= 9) return Key::NumPad1 + keypad - 1;
            for (const ScancodeKey& entry : Table)
            {
                if (place == entry.place) return entry.key;
            }
            return -1;
        }
    }

    int TranslateScancode(const int scancode)
    {
        // Letters, digits, function keys and keypad digits run in order in both numberings.
        if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return Key::A + scancode - SDL_SCANCODE_A;
        // The library numbers 1 through 9 first and 0 after them, so 0 takes a case of its own.
        if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return Key::D1 + scancode - SDL_SCANCODE_1;
        if (scancode == SDL_SCANCODE_0) return Key::D0;
        if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return Key::F1 + scancode - SDL_SCANCODE_F1;
        if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
            return Key::NumPad1 + scancode - SDL_SCANCODE_KP_1;
        // Return and keypad Enter both give Key::Enter; modifier scancodes match nothing and give
        // -1.
        for (const ScancodeKey& entry : Table)
        {
            if (entry.scancode == scancode) return entry.key;
        }
        return -1;
    }

    bool ServerKeys::Held(const int code) const
    {
        // Bit code % 8 of byte code / 8, lowest bit first, as the server lays out its key vector:
        // code 38 is bit 6 of byte 4. Any kind but Map gives false.
        return kind == Map && code >= 0 && code < Codes && (map[code / 8] & (1 << (code % 8))) != 0;
    }

#if defined(SDL_VIDEO_DRIVER_X11)
    namespace
    {
        // The library's connection to the X server, which every window shares; null off X11.
        Display* ServerOf(SDL_Window* window)
        {
            SDL_SysWMinfo info;
            // SDL_GetWindowWMInfo fails unless the caller's SDL version is filled in first.
            SDL_VERSION(&info.version);
            if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
            return info.info.x11.display;
        }
    }
#endif

    ServerKeys QueryServerKeys(SDL_Window* window)
    {
        ServerKeys keys;
#if defined(SDL_VIDEO_DRIVER_X11)
        Display* const display = ServerOf(window);
        char held[32];
        // Without a display, or if the query fails, keys keeps kind Other.
        if (!display || !XQueryKeymap(display, held)) return keys;
        keys.kind = ServerKeys::Map;
        std::memcpy(keys.map.data(), held, keys.map.size());
#else
        static_cast<void>(window);
#endif
        return keys;
    }

    std::array<int, ServerKeys::Codes> PlaceServerKeys(SDL_Window* window)
    {
        std::array<int, ServerKeys::Codes> keys;
        keys.fill(-1);
#if defined(SDL_VIDEO_DRIVER_X11)
        Display* const display = ServerOf(window);
        if (!display) return keys;
        // No components are asked for: the description serves only for the key-code range and the
        // names fetched next.
        XkbDescPtr const keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
        if (!keyboard) return keys;
        if (XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success && keyboard->names && keyboard->names->keys)
        {
            // Codes past 255 do not fit the array and stay -1.
            for (int code = keyboard->min_key_code; code <= keyboard->max_key_code && code < ServerKeys::Codes; ++code)
            {
                const char* const name = keyboard->names->keys[code].name;
                // A name of the full four characters has no terminator, hence strnlen.
                keys[code] = PlaceKey(std::string(name, strnlen(name, XkbKeyNameLength)));
            }
        }
        // True frees the whole description, names included, on every path past the null check.
        XkbFreeKeyboard(keyboard, 0, True);
#else
        static_cast<void>(window);
#endif
        return keys;
    }

    ServerKeys ReadServerKeys(const SDL_Event& event)
    {
        ServerKeys keys;
#if defined(SDL_VIDEO_DRIVER_X11)
        const SDL_SysWMmsg* const message = event.syswm.msg;
        // Any other event, or a message from another subsystem, gives kind Other.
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
            // The event's key vector has the same 32-byte layout as XQueryKeymap's, so Held reads
            // both alike.
            std::memcpy(keys.map.data(), native.xkeymap.key_vector, keys.map.size());
            break;
        default: break;
        }
#else
        static_cast<void>(event);
#endif
        return keys;
    }
}
