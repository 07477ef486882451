/*
 * Provides two forms of the Window table: a SetMousePosition that takes float coordinates, and a
 * Create without arguments that opens a fixed window and pushes it.
 */
#include "Lua/WindowBinding.h"

#include "Foundation/ToInteger.h"
#include "Lua/GluePrelude.h"

namespace VeltraneLua
{
    void SetMousePosition(Veltrane::Window* const window, const float x, const float y)
    {
        // The two-coordinate form passes a z of 0 to the three-coordinate form.
        SetMousePosition(window, x, y, 0);
    }

    void SetMousePosition(Veltrane::Window* const window, const float x, const float y, const float z)
    {
        using Veltrane::ToInteger;
        // Each float goes through ToInteger instead of a plain cast before reaching the engine's
        // integer form.
        window->SetMousePosition(ToInteger<int>(x), ToInteger<int>(y), ToInteger<int>(z));
    }
}

int tolua_luacommands_Window_Create00(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isusertable(L, 1, "Window", 0, &error) || !tolua_isnoobj(L, 2, &error))
    {
        tolua_error(L, "#ferror in function 'Create'.", &error);
        return 0;
    }
    using Veltrane::Window;
    // Always opens a 1024 by 768 window at 0, 0 with a title bar and the fixed title; nothing a
    // script passes can change these.
    VeltraneLua::PushUnowned(L, Window::Create("Veltrane", 0, 0, 1024, 768, Window::Titlebar), "Window");
    return 1;
}
