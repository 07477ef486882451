#pragma once

#include <SDL.h>

#include <cstdint>

#include "Platform/SDL/SDLWindow.h"

namespace VeltraneTest
{
    // Input made by a test, put into SDL's queue, where the window back end reads it as it
    // reads what the display server sends. Test programs share one display and run side
    // by side: another program's window may take the focus or pass under the pointer at
    // any moment, so made input is marked and, once KeepSyntheticInput is SDL's event
    // filter, real input and focus changes are kept out.
    const uint32_t Synthetic = 0x7e57;

    inline int KeepSyntheticInput(void*, SDL_Event* event)
    {
        switch (event->type)
        {
        case SDL_KEYDOWN:
        case SDL_KEYUP: return event->key.keysym.unused == Synthetic;
        case SDL_MOUSEMOTION: return event->motion.which == Synthetic;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event->button.which == Synthetic;
        // The display server's own events, which the library passes on, are real input.
        case SDL_SYSWMEVENT: return 0;
        case SDL_WINDOWEVENT:
            switch (event->window.event)
            {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_CLOSE: return event->window.data2 == static_cast<int>(Synthetic);
            default: return 1;
            }
        default: return 1;
        }
    }

    // No window stands for input the library gives to none of them.
    inline uint32_t IdOf(Veltrane::Window* window)
    {
        return window ? static_cast<Veltrane::SDLWindow*>(window)->nativeid : 0;
    }

    inline void PushKey(Veltrane::Window* window, const uint32_t type, const SDL_Scancode scancode,
                        const uint16_t modifiers = 0, const bool repeat = false)
    {
        SDL_Event event = {};
        event.type = type;
        event.key.windowID = IdOf(window);
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = modifiers;
        event.key.keysym.unused = Synthetic;
        SDL_PushEvent(&event);
    }

    inline void PushButton(Veltrane::Window* window, const uint32_t type, const uint8_t button, const int x, const int y)
    {
        SDL_Event event = {};
        event.type = type;
        event.button.windowID = IdOf(window);
        event.button.button = button;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        event.button.which = Synthetic;
        SDL_PushEvent(&event);
    }

    inline void PushMotion(Veltrane::Window* window, const int x, const int y, const uint32_t buttons = 0)
    {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = IdOf(window);
        event.motion.state = buttons;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.which = Synthetic;
        SDL_PushEvent(&event);
    }
}
