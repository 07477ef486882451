#include "Lua/WindowBinding.h"

namespace VeltraneLua
{
    Veltrane::Window* Window::Create() { return Create("Veltrane", 0, 0, 1024, 768, Titlebar); }

    void Window::SetMousePosition(const float x, const float y) { SetMousePosition(x, y, 0); }

    void Window::SetMousePosition(const float x, const float y, const float z)
    {
        // Through the engine class, so that the platform window's own operation runs.
        Veltrane::Window* const window = this;
        window->SetMousePosition(static_cast<int>(x), static_cast<int>(y), static_cast<int>(z));
    }
}
