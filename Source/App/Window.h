#pragma once

#include <string>

#include "Foundation/Keepable.h"

namespace Veltrane
{
    class Vec2;
    class Vec3;

    // The engine's native window: the keyboard and mouse state games poll each frame,
    // the frame geometry, its flags and the graphics context that draws into it. A
    // platform back end derives from it, owns the native window and feeds the input
    // state from native events. Every query first pumps the pending native events, so
    // input is current at the moment it is asked for and no event loop is needed. The
    // pump keeps the window while the events it sends reach scripts.
    class Window : public Keepable
    {
    public:
        static constexpr int Titlebar = 1;
        static constexpr int Resizable = 2;
        // Unnamed style bit: width and height give the client area rather than the frame.
        static constexpr int ClientSize = 8;
        static constexpr int Center = 16;
        static constexpr int Hidden = 32;
        static constexpr int FullScreen = 64;

        static constexpr int KeyCount = 256;
        static constexpr int ButtonCount = 5;

        bool minimized = false;
        bool maximized = false;
        bool closed = false;
        bool active = false;
        bool keydown[KeyCount];
        bool keyhit[KeyCount];
        bool mousedown[ButtonCount];
        bool mousehit[ButtonCount];
        float mousex = 0;
        float mousey = 0;
        float mousez = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int clientwidth = 0;
        int clientheight = 0;
        // The window's graphics Context. Held as its Keepable base so the window can own
        // and discard it without knowing the graphics subsystem above it.
        Keepable* context = nullptr;
        // Windows are numbered as they are made: the lower, the older.
        const unsigned int number;

        static Window* current;
        // The registration point of the platform back end, set by its Install().
        static Window* (*Backend)(const std::string& title, int x, int y, int width, int height, int style);

        Window();
        ~Window() override;

        // Made by the installed platform back end; without one that is a fatal error.
        // Returns null, after one "Error: " line, when the native window cannot be made.
        static Window* Create(const std::string& title, int x, int y, int width, int height, int style);
        static Window* GetCurrent();

        virtual void InitGraphics(int version, int samples) = 0;
        virtual void MakeCurrent() = 0;
        virtual void Update() = 0;
        virtual void SetKey(int key, bool down);
        virtual void SetMouse(float x, float y, float z, bool* buttons);
        virtual void Show() = 0;
        virtual void Hide() = 0;
        virtual void SetLayout(int x, int y, int width, int height) = 0;
        virtual void Activate() = 0;
        virtual void SetMousePosition(int x, int y, int z) = 0;
        virtual void Flip(bool vsync) = 0;
        virtual int GetX();
        virtual int GetY();
        virtual int GetWidth();
        virtual int GetHeight();
        virtual int GetClientWidth();
        virtual int GetClientHeight();
        virtual void HideMouse() = 0;
        virtual void ShowMouse() = 0;
        virtual void Minimize();
        virtual void Maximize();
        virtual void Restore();
        virtual bool Minimized();
        virtual bool Maximized();
        virtual bool Closed();
        virtual bool Active();
        virtual bool KeyDown(int key);
        virtual bool KeyHit(int key);
        virtual void FlushKeys();
        virtual bool MouseDown(int button);
        virtual bool MouseHit(int button);
        virtual int MouseX();
        virtual int MouseY();
        virtual int MouseZ();
        virtual Vec3 GetMousePosition();
        virtual void FlushMouse();
        virtual Vec2 GetTouchPosition(int index);
        virtual bool TouchDown(int index);
        virtual bool TouchHit(int index);

    protected:
        // Input feeding for the back end's event handlers: a press sets down and hit,
        // a release clears down only, so a press between two polls is still seen once.
        void PressButton(int button, bool down);
        // Pumps the pending events under a keep that the caller holds while it reads
        // the state: a script hearing of an event may release the window.
        Keep Pump();
        // Gone with its window: the window's context, which a pass may still keep.
        void DiscardContext();
        // A released window is current no more, and its context goes with it.
        void Retire() override;
    };
}
