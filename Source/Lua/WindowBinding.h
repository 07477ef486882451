#pragma once

#include <string>

#include "App/Window.h"

namespace VeltraneLua
{
    // The Lua table Window offers two forms the engine class has no overload for: a
    // Create without arguments, and pointer coordinates given as numbers.
    class Window : public Veltrane::Window
    {
    public:
        using Veltrane::Window::Create;

        static Veltrane::Window* Create();
        // Each coordinate goes through the nearest 32-bit float before it is truncated,
        // as every float parameter of the interface does.
        void SetMousePosition(float x, float y);
        void SetMousePosition(float x, float y, float z);
    };
}
