#include "Platform/SDL/SDLWindow.h"

#include <GL/glew.h>
#include <SDL.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "App/Key.h"
#include "Foundation/Debug.h"
#include "Foundation/Event.h"
#include "Foundation/System.h"
#include "Platform/SDL/SDLKeys.h"

namespace Veltrane
{
    void* SDLWindow::sharedcontext = nullptr;
    SDLWindow* SDLWindow::keywindow = nullptr;
    std::map<uint32_t, SDLWindow*> SDLWindow::windows;

    namespace
    {
        // The keyboard is one for every window. As the focus leaves a window the library
        // lets go of every key still held, in key-ups sent just before the window hears
        // that it lost the focus. Where the focus arrives it sends the modifiers still held
        // down at once, any other key once it repeats: a key held on through the change is
        // no new press.
        std::bitset<Window::KeyCount> letgo;
        std::bitset<Window::KeyCount> heldover;
        // Set from the focus's arrival to the end of the key-downs that follow it.
        bool arriving = false;
        // Keys held over that came down again as the focus arrived, before the server's map
        // of the keys held then.
        std::bitset<Window::KeyCount> continued;

        // Where the server passes its own key events on, they tell what the library's cannot:
        // whether a key held over was let go of meanwhile. Each server key number stands for
        // the key of the library's event that follows the server's at once, and until the
        // library has shown one, for the key at the place the server names; -1 for none.
        std::array<int, ServerKeys::Codes> serverkeys = [] {
            std::array<int, ServerKeys::Codes> keys;
            keys.fill(-1);
            return keys;
        }();
        bool placed = false;
        // The server's press or release just read, or kind Other. The library follows it with
        // its own key event at once, unless it has forgotten the window the server sent it to.
        ServerKeys server;
        // Keys the engine holds down while the library holds them up: brought back down by the
        // server's map as the focus arrived, or pressed in a window the library had forgotten.
        // It takes their next repeat for a press, and drops their release, which the server's
        // own event tells instead.
        std::bitset<Window::KeyCount> restored;
        // The keys whose last event scripts heard was a KeyDown: they hear each press once as a
        // KeyDown and its release once as a KeyUp, however the engine learnt of them.
        std::bitset<Window::KeyCount> heard;
        // The window that had the focus has closed and none has had it since: a key the
        // server's map shows held once the next one has it, which scripts have not heard go
        // down, was pressed meanwhile.
        bool focusgone = false;

        // The modifiers the engine names, read from the flags that every key event carries.
        struct Modifier
        {
            int key;
            uint16_t flags;
        };
        const Modifier modifiers[] = {{Key::Shift, KMOD_SHIFT}, {Key::ControlKey, KMOD_CTRL}, {Key::WindowsKey, KMOD_GUI}};
        // The keys of the modifiers, Alt among them, which the library brings back itself as the
        // focus arrives.
        const std::bitset<Window::KeyCount> modifierkeys = [] {
            std::bitset<Window::KeyCount> keys;
            keys[Key::Alt] = true;
            for (const Modifier& modifier : modifiers) keys[modifier.key] = true;
            return keys;
        }();

        // The buttons the engine names: left and right.
        struct Button
        {
            int button;
            uint8_t native;
            uint32_t mask;
        };
        const Button buttons[] = {{1, SDL_BUTTON_LEFT, SDL_BUTTON_LMASK}, {2, SDL_BUTTON_RIGHT, SDL_BUTTON_RMASK}};
        // Buttons let go of here while the library's own state still held them: it takes the
        // next press of one for no change and drops it, and sends only its release.
        uint32_t missed = 0;
        // The buttons windows that have gone held, and the presses of keys and buttons made in
        // them that the game had yet to read, on their way to the window that has the focus or
        // gets it next; buttons are indexed by button - 1. The keys held are held over.
        struct PassedOn
        {
            std::bitset<Window::KeyCount> keyhit;
            std::bitset<Window::ButtonCount> mousedown;
            std::bitset<Window::ButtonCount> mousehit;
            // Whether the game read the hits of keys and of buttons in the window that had the
            // focus as it went, which presses heard once it has gone were made in.
            bool readskeys = true;
            bool readsbuttons = true;
        };
        PassedOn passed;

        template <std::size_t Count>
        void Gather(const bool (&states)[Count], std::bitset<Count>& into)
        {
            for (std::size_t i = 0; i < Count; ++i)
                if (states[i]) into[i] = true;
        }

        template <std::size_t Count>
        void Give(const std::bitset<Count>& from, bool (&states)[Count])
        {
            for (std::size_t i = 0; i < Count; ++i)
                if (from[i]) states[i] = true;
        }

        bool IsFocusGained(const SDL_Event& event)
        {
            return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        }

        // A modifier let go of as the focus left that did not come down again as it
        // arrived was let go of by the player meanwhile.
        void ForgetModifiers()
        {
            arriving = false;
            continued.reset();
            for (const Modifier& modifier : modifiers) heldover[modifier.key] = false;
        }

        // The library reports the modifiers by keys of their own; the engine does not name Alt.
        int ModifierKey(const SDL_Scancode scancode)
        {
            switch (scancode)
            {
            case SDL_SCANCODE_LSHIFT:
            case SDL_SCANCODE_RSHIFT: return Key::Shift;
            case SDL_SCANCODE_LCTRL:
            case SDL_SCANCODE_RCTRL: return Key::ControlKey;
            case SDL_SCANCODE_LGUI:
            case SDL_SCANCODE_RGUI: return Key::WindowsKey;
            case SDL_SCANCODE_LALT:
            case SDL_SCANCODE_RALT: return Key::Alt;
            default: return -1;
            }
        }

        void Emit(const int id, Object* source, const int data = 0, const float x = 0, const float y = 0)
        {
            Event event(id, source, data, x, y, 0);
            event.Emit();
        }

        void Hear(const int key, const bool down)
        {
            if (heard[key] == down) return;
            heard[key] = down;
            Emit(down ? Event::KeyDown : Event::KeyUp, nullptr, key);
        }

        struct Borders
        {
            int top = 0;
            int left = 0;
            int bottom = 0;
            int right = 0;
        };

        // Positions and sizes come from scripts and may lie anywhere in the int range: sums
        // with borders, the screen and the pointer are formed wide and held within it.
        int Clamped(const int64_t value)
        {
            if (value < INT32_MIN) return INT32_MIN;
            return value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
        }

        // Decorations are known only once a window manager has framed the window; until
        // then, and without a window manager, the frame is the client area.
        Borders GetBorders(SDL_Window* native)
        {
            Borders borders;
            if (SDL_GetWindowBordersSize(native, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0)
                return Borders();
            return borders;
        }

        SDL_Rect GetScreen()
        {
            SDL_Rect screen = {0, 0, 0, 0};
            SDL_GetDisplayBounds(0, &screen);
            return screen;
        }

        // Every window gets this one pixel format, fixed on X11 when the native window is
        // made, so the shared context can draw into any of them. There is no
        // multisampling: one format cannot carry every sample count a window may ask for.
        void SetPixelFormat()
        {
            SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
            // The renderer uses fixed-function state, so never a core profile. No profile
            // and version 2.1 make the classic request, which any OpenGL answers with the
            // newest version it has: the graphics driver itself refuses one that is too
            // old, with its own message, where a versioned request would fail outright.
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        }

        Window* MakeWindow(const std::string& title, const int x, const int y, const int width, const int height,
                           const int style)
        {
            return SDLWindow::Create(title, x, y, width, height, style);
        }
    }

    void SDLWindow::Install() { Window::Backend = MakeWindow; }

    bool SDLWindow::InitVideo()
    {
        if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
        // Ctrl-C and a test runner's time-out must still end the program.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        // The server's own events come beside the library's: see serverkeys.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SetPixelFormat();
        return true;
    }

    SDLWindow* SDLWindow::Create(const std::string& title, const int x, const int y, const int width, const int height,
                                 const int style)
    {
        if (!InitVideo())
        {
            System::Print("Error: Failed to create window: " + std::string(SDL_GetError()));
            return nullptr;
        }

        const SDL_Rect screen = GetScreen();
        const bool fullscreen = (style & FullScreen) != 0;
        SDL_Rect rect = {x, y, width, height};
        uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        if (fullscreen)
        {
            // A borderless window over the whole screen, as the engine has always had it.
            rect = screen;
            flags |= SDL_WINDOW_BORDERLESS;
        }
        else
        {
            if ((style & Titlebar) == 0) flags |= SDL_WINDOW_BORDERLESS;
            if (style & Resizable) flags |= SDL_WINDOW_RESIZABLE;
            if (style & Center)
            {
                rect.x = Clamped(static_cast<int64_t>(screen.x + 0.5 * (static_cast<double>(screen.w) - width)));
                rect.y = Clamped(static_cast<int64_t>(screen.y + 0.5 * (static_cast<double>(screen.h) - height)));
            }
        }

        SDL_Window* native = SDL_CreateWindow(title.c_str(), rect.x, rect.y, rect.w > 0 ? rect.w : 1,
                                              rect.h > 0 ? rect.h : 1, flags);
        if (!native)
        {
            System::Print("Error: Failed to create window: " + std::string(SDL_GetError()));
            return nullptr;
        }

        SDLWindow* window = new SDLWindow(native, style);
        if (!placed) serverkeys = PlaceServerKeys(native);
        placed = true;
        if (!fullscreen) window->PlaceFrame(rect.x, rect.y, rect.w, rect.h);
        // A hidden window stays off the screen, a full-screen one included.
        if ((style & Hidden) == 0)
        {
            SDL_ShowWindow(native);
            SDL_RaiseWindow(native);
            window->TakeFocus();
            // Showing may reveal the decorations the frame size has to make room for.
            if (!fullscreen) window->PlaceFrame(rect.x, rect.y, rect.w, rect.h);
        }
        window->RefreshGeometry();

        int pointerx = 0;
        int pointery = 0;
        SDL_GetGlobalMouseState(&pointerx, &pointery);
        int clientx = 0;
        int clienty = 0;
        SDL_GetWindowPosition(native, &clientx, &clienty);
        window->mousex = static_cast<float>(static_cast<int64_t>(pointerx) - clientx);
        window->mousey = static_cast<float>(static_cast<int64_t>(pointery) - clienty);
        return window;
    }

    SDLWindow::SDLWindow(SDL_Window* native, const int style)
        : native(native), nativeid(SDL_GetWindowID(native)), fullscreen((style & FullScreen) != 0),
          clientsize((style & ClientSize) != 0)
    {
        windows[nativeid] = this;
    }

    SDLWindow::~SDLWindow()
    {
        // The graphics context goes first, while its window still exists as a drawable
        // for whatever it has to release.
        DiscardContext();
        windows.erase(nativeid);
        if (keywindow == this)
        {
            keywindow = nullptr;
            focusgone = true;
            passed.readskeys = readskeys;
            passed.readsbuttons = readsbuttons;
        }
        PassOn();
        // The shared context is unbound from the window as it goes; the context itself
        // outlives every window.
        drawable.reset();
        // The library drops what the server sent a window it no longer knows: it reads the
        // keys pressed here that the game has yet to hear of while it still knows the window.
        SDL_PumpEvents();
        SDL_DestroyWindow(native);
    }

    void SDLWindow::InitGraphics(int, int)
    {
        if (!sharedcontext)
        {
            sharedcontext = SDL_GL_CreateContext(native);
            if (!sharedcontext) Debug::Error("Failed to create OpenGL context: " + std::string(SDL_GetError()));
            const GLenum result = glewInit();
            // GLEW built for GLX reports a missing GLX display on other display servers
            // even though the entry points it loaded are fine.
            if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY)
                Debug::Error("Failed to load OpenGL entry points: " +
                             std::string(reinterpret_cast<const char*>(glewGetErrorString(result))));
            // GLEW's set-up asks for things a compatibility context may not know and leaves
            // errors behind; the graphics driver's first check must see only its own.
            for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i)
            {
            }
            SDLDrawable::Start(sharedcontext);
        }
        // A window given a new context keeps its drawable, and the picture in it.
        if (!drawable) drawable = std::make_unique<SDLDrawable>(native);
        drawable->MakeCurrent();
    }

    void SDLWindow::MakeCurrent()
    {
        if (drawable) drawable->MakeCurrent();
    }

    // The events reach scripts, which may release this window: it stays until the pump
    // is over.
    void SDLWindow::Update()
    {
        const Keep keep(this);
        PumpEvents();
        if (Released()) return;
        RefreshGeometry();
        active = keywindow == this;
    }

    void SDLWindow::Show()
    {
        SDL_ShowWindow(native);
        SDL_RaiseWindow(native);
    }

    void SDLWindow::Hide() { SDL_HideWindow(native); }

    void SDLWindow::SetLayout(const int x, const int y, const int width, const int height)
    {
        if (fullscreen) return;
        PlaceFrame(x, y, width, height);
    }

    void SDLWindow::Activate()
    {
        Show();
        TakeFocus();
        current = this;
    }

    void SDLWindow::SetMousePosition(const int x, const int y, int) { SDL_WarpMouseInWindow(native, x, y); }

    void SDLWindow::Flip(const bool vsync)
    {
        if (drawable) drawable->Swap(vsync);
    }

    void SDLWindow::HideMouse() { SDL_ShowCursor(SDL_DISABLE); }

    void SDLWindow::ShowMouse() { SDL_ShowCursor(SDL_ENABLE); }

    bool SDLWindow::KeyHit(const int key)
    {
        readskeys = true;
        return Window::KeyHit(key);
    }

    bool SDLWindow::MouseHit(const int button)
    {
        readsbuttons = true;
        return Window::MouseHit(button);
    }

    void SDLWindow::RefreshGeometry()
    {
        int clientx = 0;
        int clienty = 0;
        SDL_GetWindowPosition(native, &clientx, &clienty);
        SDL_GetWindowSize(native, &clientwidth, &clientheight);
        const Borders borders = GetBorders(native);
        x = Clamped(static_cast<int64_t>(clientx) - borders.left);
        y = Clamped(static_cast<int64_t>(clienty) - borders.top);
        width = Clamped(static_cast<int64_t>(clientwidth) + borders.left + borders.right);
        height = Clamped(static_cast<int64_t>(clientheight) + borders.top + borders.bottom);
    }

    // (x, y) and (width, height) give the frame, or the client area for a window made
    // with the client-size bit.
    void SDLWindow::PlaceFrame(const int x, const int y, const int width, const int height)
    {
        const Borders borders = GetBorders(native);
        int64_t clientwidth = width;
        int64_t clientheight = height;
        int64_t clientx = x;
        int64_t clienty = y;
        // A client-size window is placed by its client area: the frame grows around it.
        if (!clientsize)
        {
            clientwidth -= borders.left + borders.right;
            clientheight -= borders.top + borders.bottom;
            clientx += borders.left;
            clienty += borders.top;
        }
        SDL_SetWindowSize(native, clientwidth > 0 ? Clamped(clientwidth) : 1, clientheight > 0 ? Clamped(clientheight) : 1);
        SDL_SetWindowPosition(native, Clamped(clientx), Clamped(clienty));
    }

    // Without a window manager nobody gives a shown window the input focus, so it takes
    // it itself; the engine learns of the change at once, as a native toolkit would tell it.
    void SDLWindow::TakeFocus()
    {
        SDL_SetWindowInputFocus(native);
        BecomeKey();
    }

    void SDLWindow::BecomeKey()
    {
        if (keywindow == this) return;
        SDLWindow* const previous = keywindow;
        keywindow = this;
        TakeOver();
        if (previous) Emit(Event::WindowDeactivate, previous);
        Emit(Event::WindowActivate, this);
        current = this;
    }

    void SDLWindow::ResignKey()
    {
        if (keywindow != this) return;
        keywindow = nullptr;
        Emit(Event::WindowDeactivate, this);
    }

    SDLWindow* SDLWindow::Find(const uint32_t nativeid)
    {
        const auto found = windows.find(nativeid);
        return found == windows.end() ? nullptr : found->second;
    }

    void SDLWindow::PumpEvents()
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        SDL_Event event;
        while (SDL_PollEvent(&event)) Dispatch(event);
        PressForgotten();
        server = ServerKeys();
        SettleUnheard();
        SettleButtons();
    }

    void SDLWindow::Dispatch(const SDL_Event& event)
    {
        if (event.type != SDL_KEYDOWN) PressForgotten();
        switch (event.type)
        {
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(event); break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: HandleMouse(event); break;
        case SDL_WINDOWEVENT: HandleWindowEvent(event); break;
        case SDL_SYSWMEVENT: HandleServerKeys(event); break;
        default: break;
        }
        // Only the key-ups read right before a focus loss are the library's letting go. A
        // player's key-up comes after the server's release, and the server's focus change
        // before the library's key-ups.
        if (event.type != SDL_KEYUP) letgo.reset();
        if (event.type != SDL_SYSWMEVENT) server = ServerKeys();
        if (arriving && event.type != SDL_KEYDOWN && !IsFocusGained(event)) ForgetModifiers();
    }

    void SDLWindow::HandleKey(const SDL_Event& event)
    {
        const bool down = event.type == SDL_KEYDOWN;
        const SDL_Scancode scancode = event.key.keysym.scancode;
        const int modifier = ModifierKey(scancode);
        const int key = modifier >= 0 ? modifier : TranslateScancode(scancode);
        // The library's event for the server's just read.
        const bool told = server.kind == (down ? ServerKeys::Press : ServerKeys::Release);
        if (told && key >= 0) serverkeys[server.code] = key;
        SDLWindow* window = Find(event.key.windowID);
        if (!window && !down)
        {
            LetGoOfGone(event.key.keysym, told);
            return;
        }
        // A press made in a window closed before the game heard of it is heard where the
        // focus is now, as in the window made in its place, or where it comes next.
        if (!window) window = keywindow;
        if (!window)
        {
            if (modifier < 0 && key >= 0 && !event.key.repeat) PassOnPress(key);
            return;
        }
        if (modifier >= 0)
        {
            // Modifiers are states, not keys: they send no key events.
            for (const Modifier& entry : modifiers)
                window->FeedKey(entry.key, (event.key.keysym.mod & entry.flags) != 0);
            return;
        }
        if (down && event.key.repeat) return;
        if (key < 0) return;
        const bool wasrestored = restored[key];
        restored[key] = false;
        // The library catches up with a key held on since the focus came back: no new press.
        if (down && wasrestored)
        {
            window->keydown[key] = true;
            return;
        }
        window->FeedKey(key, down);
        // The state changes first, so a script hearing of the key sees it down.
        Hear(key, down);
    }

    // A window closed while it had the focus takes it with it: the library lets go of the
    // keys it held there, after the window has left the list. They are the keyboard's, let
    // go of as the focus leaves, and held over into the window it comes to next; nobody let
    // go of them, and scripts hear of no release. A key-up that follows the server's release
    // is the player's, made in the window before the library forgot it.
    void SDLWindow::LetGoOfGone(const SDL_Keysym& keysym, const bool released)
    {
        const int modifier = ModifierKey(keysym.scancode);
        if (modifier >= 0)
        {
            // Modifiers are states, not keys: no other window holds one, and none hears of it.
            for (const Modifier& entry : modifiers)
                if (entry.key == modifier && (keysym.mod & entry.flags) == 0) letgo[modifier] = true;
            return;
        }
        const int key = TranslateScancode(keysym.scancode);
        if (key < 0) return;
        if (released)
        {
            ReleaseKey(key);
            return;
        }
        letgo[key] = true;
        LetGo(key);
    }

    // The keyboard is one for every window: a key let go is up in all of them.
    void SDLWindow::LetGo(const int key)
    {
        for (const auto& entry : windows) entry.second->SetKey(key, false);
    }

    void SDLWindow::ReleaseKey(const int key)
    {
        LetGo(key);
        Hear(key, false);
    }

    // A press with no window to hear it, made in a window that has gone, goes on to the
    // window the focus comes to next: its hit there, and the key held over, until the
    // server's map shows whether it is still held. A key already held is not pressed anew.
    void SDLWindow::PassOnPress(const int key)
    {
        const bool held = heard[key] || heldover[key];
        heldover[key] = true;
        if (held) return;
        if (passed.readskeys) passed.keyhit[key] = true;
        Hear(key, true);
    }

    // A press the server sent a window that the library had already forgotten, and dropped,
    // was made as the game closed that window: it is heard where the focus is, or where it
    // comes next. One of a key the engine knows held is the server repeating it.
    void SDLWindow::PressForgotten()
    {
        if (server.kind != ServerKeys::Press) return;
        const int key = serverkeys[server.code];
        server = ServerKeys();
        if (key < 0 || modifierkeys[key] || heard[key] || heldover[key]) return;
        if (!keywindow)
        {
            PassOnPress(key);
            return;
        }
        restored[key] = true;
        keywindow->SetKey(key, true);
        Hear(key, true);
    }

    // A key held on through a change of focus comes down again without a new press.
    void SDLWindow::FeedKey(const int key, const bool down)
    {
        const bool wasdown = keydown[key];
        if (down && heldover[key])
        {
            heldover[key] = false;
            if (arriving) continued[key] = true;
            keydown[key] = true;
            return;
        }
        SetKey(key, down);
        if (wasdown && !down) letgo[key] = true;
    }

    // The server's own word on the keyboard, where it passes its events on.
    void SDLWindow::HandleServerKeys(const SDL_Event& event)
    {
        const ServerKeys keys = ReadServerKeys(event);
        const bool key = keys.kind == ServerKeys::Press || keys.kind == ServerKeys::Release;
        server = key ? keys : ServerKeys();
        const int released = keys.kind == ServerKeys::Release ? serverkeys[keys.code] : -1;
        // The library holds these up and drops their release.
        if (released >= 0 && (heldover[released] || restored[released]))
        {
            heldover[released] = false;
            restored[released] = false;
            ReleaseKey(released);
        }
        if (keys.kind == ServerKeys::Map) SettleHeldOver(keys, arriving ? keywindow : nullptr);
    }

    // The server tells nobody of a key let go while no window has the focus: while one held
    // over from a window that closed with the focus is down for scripts, each pump asks it
    // for the keys it holds.
    void SDLWindow::SettleUnheard()
    {
        if (keywindow || (heldover & heard).none() || windows.empty()) return;
        const ServerKeys keys = QueryServerKeys(windows.begin()->second->native);
        if (keys.kind == ServerKeys::Map) SettleHeldOver(keys, nullptr);
    }

    // The server's map of the keys held as the focus or the pointer arrived. A key the engine
    // holds over or down while the library holds it up that is not among them was let go of
    // meanwhile, and one held over that came down as the focus arrived was pressed after it.
    // One held over still among them is down where the focus arrived from now on: the server
    // may never repeat it. After the window that had the focus closed, one among them that
    // scripts have not heard go down was pressed while no window had the focus.
    void SDLWindow::SettleHeldOver(const ServerKeys& keys, SDLWindow* const arrival)
    {
        const bool fresh = arrival && focusgone;
        if (arrival) focusgone = false;
        if ((heldover | continued | restored).none() && !fresh) return;
        // Both keys of a modifier stand for it: it is up only when neither is held.
        std::bitset<KeyCount> known;
        std::bitset<KeyCount> held;
        for (int code = 0; code < static_cast<int>(serverkeys.size()); ++code)
        {
            const int key = serverkeys[code];
            if (key < 0) continue;
            known[key] = true;
            if (keys.Held(code)) held[key] = true;
        }
        const std::bitset<KeyCount> up = known & ~held;
        const std::bitset<KeyCount> released = (heldover | restored) & up;
        heldover &= ~up;
        restored &= ~up;
        const std::bitset<KeyCount> pressed = continued & up;
        std::bitset<KeyCount> back;
        std::bitset<KeyCount> meanwhile;
        if (arrival)
        {
            back = heldover & held & ~modifierkeys;
            if (fresh) meanwhile = held & ~modifierkeys & ~heldover & ~restored & ~heard;
            heldover &= ~back;
            for (int key = 0; key < KeyCount; ++key)
            {
                if (meanwhile[key] && arrival->keydown[key]) meanwhile[key] = false;
                if (pressed[key] || meanwhile[key]) arrival->keyhit[key] = true;
                if (back[key] || meanwhile[key]) arrival->keydown[key] = true;
            }
            restored |= back | meanwhile;
        }
        for (int key = 0; released.any() && key < KeyCount; ++key)
            if (released[key]) LetGo(key);
        // Scripts hear of them once the state is whole: they may release the window.
        for (int key = 0; key < KeyCount; ++key)
        {
            if (released[key]) Hear(key, false);
            if (back[key] || meanwhile[key]) Hear(key, true);
        }
    }

    void SDLWindow::HandleMouse(const SDL_Event& event)
    {
        if (event.type == SDL_MOUSEMOTION)
        {
            SDLWindow* const window = Find(event.motion.windowID);
            if (!window) return;
            window->mousex = static_cast<float>(event.motion.x);
            window->mousey = static_cast<float>(event.motion.y);
            Emit(Event::MouseMove, nullptr, 0, event.motion.x, event.motion.y);
            return;
        }
        const Button* button = nullptr;
        for (const Button& entry : buttons)
            if (event.button.button == entry.native) button = &entry;
        if (!button) return;
        const float x = static_cast<float>(event.button.x);
        const float y = static_cast<float>(event.button.y);
        SDLWindow* const window = Find(event.button.windowID);
        if (window)
        {
            window->mousex = x;
            window->mousey = y;
        }
        // A click made in a window closed before the game heard of it is heard where the
        // focus is now, as in the window made in its place.
        SDLWindow* const where = window ? window : keywindow;
        if (event.type == SDL_MOUSEBUTTONDOWN)
        {
            PressIn(where, button->button, x, y);
            return;
        }
        // Such a release ends a press the library dropped.
        if ((missed & button->mask) != 0)
        {
            missed &= ~button->mask;
            PressIn(where, button->button, x, y);
        }
        ReleaseButton(button->button, x, y);
    }

    // The state changes first, so a script hearing of the button sees it down. With no window to
    // hear it, a press made in a window that has gone goes on to the window the focus comes to
    // next.
    void SDLWindow::PressIn(SDLWindow* const window, const int button, const float x, const float y)
    {
        if (window) window->PressButton(button, true);
        else
        {
            passed.mousedown[button - 1] = true;
            if (passed.readsbuttons) passed.mousehit[button - 1] = true;
        }
        Emit(Event::MouseDown, nullptr, button, x, y);
    }

    // The mouse is one for every window. The library tells of a button let go to the
    // window that has the focus or the pointer then, or to none, whichever window it was
    // pressed in, and not at all once it lost the pointer: it is up in every window, and
    // scripts hear of it once, however the engine learnt of it.
    void SDLWindow::ReleaseButton(const int button, const float x, const float y)
    {
        const bool held = Holds(button);
        passed.mousedown[button - 1] = false;
        for (const auto& entry : windows) entry.second->PressButton(button, false);
        if (held) Emit(Event::MouseUp, nullptr, button, x, y);
    }

    // A window closed while it held a button passes it on to the window that has the focus,
    // or to the one the focus comes to next: the mouse outlasts the game's windows as the
    // keyboard does, and the button held on is no new press there. A press of a key or a
    // button the game had yet to read goes the same way: the engine may have heard it, as the
    // program does at the start of every frame, before the game's script closed the window.
    void SDLWindow::PassOn() const
    {
        if (readskeys) Gather(keyhit, passed.keyhit);
        Gather(mousedown, passed.mousedown);
        if (readsbuttons) Gather(mousehit, passed.mousehit);
        if (keywindow) keywindow->TakeOver();
    }

    void SDLWindow::TakeOver()
    {
        Give(passed.keyhit, keyhit);
        Give(passed.mousedown, mousedown);
        Give(passed.mousehit, mousehit);
        passed = PassedOn();
    }

    // Whether the next of the button's events waiting in the library's queue lets it go.
    bool SDLWindow::ReleaseQueued(const uint8_t native)
    {
        SDL_Event waiting[64];
        const int count = SDL_PeepEvents(waiting, 64, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
        for (int i = 0; i < count; ++i)
            if (waiting[i].button.button == native) return waiting[i].type == SDL_MOUSEBUTTONUP;
        return false;
    }

    // The window that holds the button, or null.
    SDLWindow* SDLWindow::Holder(const int button)
    {
        for (const auto& entry : windows)
            if (entry.second->mousedown[button - 1]) return entry.second;
        return nullptr;
    }

    bool SDLWindow::Holds(const int button) { return passed.mousedown[button - 1] || Holder(button); }

    // A button let go while the library no longer holds the pointer (it lets go of it as
    // the focus moves) and the pointer is off every window reaches none of them: the
    // library sends no release, and its own state keeps the button down too. While that
    // state holds a button that a window holds, or that was let go of so, each pump asks
    // the server for the pointer's real state, which the library's own does not.
    void SDLWindow::SettleButtons()
    {
        const uint32_t library = SDL_GetMouseState(nullptr, nullptr);
        missed &= library;
        uint32_t watched = 0;
        for (const Button& entry : buttons)
            if (Holds(entry.button) || (missed & entry.mask) != 0) watched |= entry.mask & library;
        if (watched == 0) return;
        const uint32_t real = SDL_GetGlobalMouseState(nullptr, nullptr);
        // A button let go as the server was asked is up in its answer before the library has
        // read the release, which the server sent it ahead of the answer: the library reads
        // it now, and it is no miss.
        if ((watched & ~real) != 0) SDL_PumpEvents();
        for (const Button& entry : buttons)
        {
            if ((watched & entry.mask) == 0) continue;
            if ((real & entry.mask) == 0)
            {
                if (Holds(entry.button) && !ReleaseQueued(entry.native)) missed |= entry.mask;
                // The release has no place of its own here: scripts hear of it where the
                // pointer was last seen in the window that held the button.
                const SDLWindow* const holder = Holder(entry.button);
                ReleaseButton(entry.button, holder ? holder->mousex : 0, holder ? holder->mousey : 0);
            }
            else if ((missed & entry.mask) != 0)
            {
                // Pressed anew where the pointer is; the library dropped the press.
                SDL_Window* const focus = SDL_GetMouseFocus();
                SDLWindow* const window = focus ? Find(SDL_GetWindowID(focus)) : nullptr;
                if (!window) continue;
                missed &= ~entry.mask;
                PressIn(window, entry.button, window->mousex, window->mousey);
            }
        }
    }

    // The library has let go of the keys it held itself, just before; the keys the map brought
    // back go with them, before the window hears that it lost the focus. A window closed while
    // it had the focus hears nothing, and its keys are held over all the same, with no release
    // heard: nobody let go of them.
    void SDLWindow::LoseFocus(SDLWindow* const window)
    {
        const std::bitset<KeyCount> back = restored;
        restored.reset();
        heldover |= letgo | back;
        const Keep keep(window);
        for (int key = 0; back.any() && key < KeyCount; ++key)
        {
            if (!back[key]) continue;
            if (window) ReleaseKey(key);
            else LetGo(key);
        }
        if (window && !window->Released()) window->ResignKey();
    }

    void SDLWindow::HandleWindowEvent(const SDL_Event& event)
    {
        SDLWindow* const window = Find(event.window.windowID);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        {
            LoseFocus(window);
            return;
        }
        if (!window) return;
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            arriving = true;
            window->BecomeKey();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // The window stays open; the game sees the request through Closed().
            window->closed = true;
            Emit(Event::WindowClose, window);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            window->RefreshGeometry();
            Emit(Event::WindowSize, window, 0, window->width, window->height);
            break;
        case SDL_WINDOWEVENT_MOVED:
            window->RefreshGeometry();
            Emit(Event::WindowMove, window, 0, window->x, window->y);
            break;
        default: break;
        }
    }
}
