#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "App/Window.h"
#include "Platform/SDL/SDLDrawable.h"

struct SDL_Window;
union SDL_Event;
struct SDL_Keysym;

namespace Veltrane
{
    struct ServerKeys;

    // The SDL back end of Window: one native window per engine window, every one made
    // with the same OpenGL pixel format so that a single OpenGL context, created by the
    // first InitGraphics and never destroyed, can draw into any of them. Native events
    // are pumped by any window's query and handed to the window they belong to.
    class SDLWindow : public Window
    {
    public:
        SDL_Window* native = nullptr;
        uint32_t nativeid = 0;
        // What the shared context draws into here, from InitGraphics on.
        std::unique_ptr<SDLDrawable> drawable;
        bool fullscreen = false;
        bool clientsize = false;

        // The one OpenGL context of the process (an SDL_GLContext).
        static void* sharedcontext;
        // The window that last took the input focus: the native "key" window.
        static SDLWindow* keywindow;

        // Registers this back end as the maker of the engine's windows.
        static void Install();
        static SDLWindow* Create(const std::string& title, int x, int y, int width, int height, int style);
        ~SDLWindow() override;

        void InitGraphics(int version, int samples) override;
        void MakeCurrent() override;
        void Update() override;
        void Show() override;
        void Hide() override;
        void SetLayout(int x, int y, int width, int height) override;
        void Activate() override;
        void SetMousePosition(int x, int y, int z) override;
        void Flip(bool vsync) override;
        void HideMouse() override;
        void ShowMouse() override;
        bool KeyHit(int key) override;
        bool MouseHit(int button) override;

        // Takes every pending native event and dispatches it to its own window.
        static void PumpEvents();

    private:
        static std::map<uint32_t, SDLWindow*> windows;

        // Whether the game reads the hits of keys and of buttons here: one it never reads is
        // no press it had yet to read as the window goes.
        bool readskeys = false;
        bool readsbuttons = false;

        SDLWindow(SDL_Window* native, int style);

        static bool InitVideo();
        static SDLWindow* Find(uint32_t nativeid);
        static void Dispatch(const SDL_Event& event);
        static void HandleKey(const SDL_Event& event);
        static void HandleServerKeys(const SDL_Event& event);
        static void SettleHeldOver(const ServerKeys& keys, SDLWindow* arrival);
        static void SettleUnheard();
        static void LetGoOfGone(const SDL_Keysym& keysym, bool released);
        static void LetGo(int key);
        static void ReleaseKey(int key);
        static void PassOnPress(int key);
        static void PressForgotten();
        static void HandleMouse(const SDL_Event& event);
        static void PressIn(SDLWindow* window, int button, float x, float y);
        static void ReleaseButton(int button, float x, float y);
        static SDLWindow* Holder(int button);
        static bool Holds(int button);
        static bool ReleaseQueued(uint8_t native);
        static void SettleButtons();
        static void LoseFocus(SDLWindow* window);
        static void HandleWindowEvent(const SDL_Event& event);

        void FeedKey(int key, bool down);
        void PassOn() const;
        void TakeOver();
        void RefreshGeometry();
        void PlaceFrame(int x, int y, int width, int height);
        void BecomeKey();
        void ResignKey();
        void TakeFocus();
    };
}
