/*
 * Holds the platform-neutral side of a window. The installed back end makes each window, and the
 * input setters fill its key and mouse tables. Scripts read these back through getters that first
 * pump the back end's Update. Key and button hits stay set until read once. A window's end
 * discards its context and stops it being the current window.
 */
#include "App/Window.h"

#include "Foundation/Debug.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    namespace
    {
        // Codes and buttons outside the state tables have no state: queries answer
        // false and feeding them changes nothing.
        bool ValidKey(const int key) { return key >= 0 && key < Window::KeyCount; }
        // Buttons count from 1 and are stored at button - 1, so ButtonCount itself is valid and 0
        // is not.
        bool ValidButton(const int button) { return button >= 1 && button <= Window::ButtonCount; }

        // Counts windows ever made: the first gets 1, and the counter only rises. So a smaller
        // number means an older window, which is how Screenshot in main.cpp orders windows.
        unsigned int made = 0;
    }

    Window* Window::current = nullptr;
    // Create forwards every argument to this function unchanged and returns its window.
    Window* (*Window::Backend)(const std::string&, int, int, int, int, int) = nullptr;

    Window* Window::Create(const std::string& title, const int x, const int y, const int width, const int height,
                           const int style)
    {
        if (!Backend) Debug::Error("No window back end is installed.");
        return Backend(title, x, y, width, height, style);
    }

    // The number comes from the shared counter before the body runs, and both input tables start
    // cleared.
    Window::Window() : number(++made)
    {
        FlushKeys();
        FlushMouse();
    }

    // A window deleted outright ends as a released one does.
    Window::~Window() { Window::Retire(); }

    // The window's end is its context's: a render pass that keeps the context lets go of
    // it when it is done.
    void Window::Retire()
    {
        // The context is discarded first, then current is cleared, so GetCurrent stops returning
        // this window.
        DiscardContext();
        if (current == this) current = nullptr;
    }

    Keepable::Keep Window::Pump()
    {
        // Each getter holds the returned Keep until it has read its field, so it answers with the
        // state Update just left.
        Keep keep(this);
        Update();
        return keep;
    }

    void Window::DiscardContext()
    {
        // The field is cleared before Discard, so anything Discard calls back into finds no
        // context to discard a second time.
        Keepable* const owned = context;
        context = nullptr;
        if (owned) owned->Discard();
    }

    Window* Window::GetCurrent() { return current; }

    // Back ends report a held key again whenever other keys change (modifier flags come
    // all at once): only the press that brings a key down is a hit.
    void Window::SetKey(const int key, const bool down)
    {
        if (!ValidKey(key)) return;
        // For example, a repeat report of down for a held key leaves the hit unchanged; a release
        // followed by a press sets it again.
        if (down && !keydown[key]) keyhit[key] = true;
        keydown[key] = down;
    }

    void Window::SetMouse(const float x, const float y, const float z, bool* buttons)
    {
        mousex = x;
        mousey = y;
        mousez = z;
        for (int i = 0; i < ButtonCount; ++i)
        {
            mousedown[i] = buttons[i];
            // A button reported down sets its hit on every call, even after MouseHit has cleared
            // it. buttons must point at ButtonCount flags.
            mousehit[i] = mousehit[i] || buttons[i];
        }
    }

    void Window::PressButton(const int button, const bool down)
    {
        if (!ValidButton(button)) return;
        mousedown[button - 1] = down;
        if (down) mousehit[button - 1] = true;
    }

    int Window::GetX()
    {
        const Keep pumped = Pump();
        return x;
    }

    int Window::GetY()
    {
        const Keep pumped = Pump();
        return y;
    }

    int Window::GetWidth()
    {
        const Keep pumped = Pump();
        return width;
    }

    int Window::GetHeight()
    {
        const Keep pumped = Pump();
        return height;
    }

    int Window::GetClientWidth()
    {
        const Keep pumped = Pump();
        return clientwidth;
    }

    int Window::GetClientHeight()
    {
        const Keep pumped = Pump();
        return clientheight;
    }

    void Window::Minimize()
    {
        const Keep pumped = Pump();
        // These set only the flags, after pumping. Minimized and maximized exclude each other, and
        // Restore clears both.
        minimized = true;
        maximized = false;
    }

    void Window::Maximize()
    {
        const Keep pumped = Pump();
        maximized = true;
        minimized = false;
    }

    void Window::Restore()
    {
        const Keep pumped = Pump();
        minimized = false;
        maximized = false;
    }

    bool Window::Minimized()
    {
        const Keep pumped = Pump();
        return minimized;
    }

    bool Window::Maximized()
    {
        const Keep pumped = Pump();
        return maximized;
    }

    bool Window::Closed()
    {
        const Keep pumped = Pump();
        return closed;
    }

    bool Window::Active()
    {
        const Keep pumped = Pump();
        return active;
    }

    bool Window::KeyDown(const int key)
    {
        const Keep pumped = Pump();
        return ValidKey(key) && keydown[key];
    }

    bool Window::KeyHit(const int key)
    {
        const Keep pumped = Pump();
        if (!ValidKey(key)) return false;
        const bool hit = keyhit[key];
        // The hit is read and cleared, so a second KeyHit for the same press answers false.
        keyhit[key] = false;
        return hit;
    }

    void Window::FlushKeys()
    {
        for (int i = 0; i < KeyCount; ++i)
        {
            keydown[i] = false;
            keyhit[i] = false;
        }
    }

    bool Window::MouseDown(const int button)
    {
        const Keep pumped = Pump();
        return ValidButton(button) && mousedown[button - 1];
    }

    bool Window::MouseHit(const int button)
    {
        const Keep pumped = Pump();
        if (!ValidButton(button)) return false;
        const bool hit = mousehit[button - 1];
        mousehit[button - 1] = false;
        return hit;
    }

    int Window::MouseX()
    {
        const Keep pumped = Pump();
        // Positions are stored as floats and truncated toward zero here; for example, 12.7 gives
        // 12. MouseZ works the same way.
        return static_cast<int>(mousex);
    }

    int Window::MouseY()
    {
        const Keep pumped = Pump();
        return static_cast<int>(mousey);
    }

    int Window::MouseZ()
    {
        const Keep pumped = Pump();
        return static_cast<int>(mousez);
    }

    Vec3 Window::GetMousePosition()
    {
        const Keep pumped = Pump();
        return Vec3(mousex, mousey, 0);
    }

    void Window::FlushMouse()
    {
        for (int i = 0; i < ButtonCount; ++i)
        {
            mousedown[i] = false;
            mousehit[i] = false;
        }
    }

    // This platform has no touch input.
    Vec2 Window::GetTouchPosition(int) { return Vec2(0, 0); }
    bool Window::TouchDown(int) { return false; }
    bool Window::TouchHit(int) { return false; }
}
