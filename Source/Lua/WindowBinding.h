#pragma once

#include "App/Window.h"
#include "Script/LuaHeaders.h"

// The Lua table Window offers two forms the engine class has no overload for. The
// glue names the engine class itself, so that an object a script holds is never
// taken for a type it is not: pointer coordinates given as numbers are free functions
// the package file binds as methods (tolua_outside), and the Create without arguments
// replaces its generated entry, with the generated entry's check and text.
namespace VeltraneLua
{
    // Each coordinate goes through the nearest 32-bit float before it is truncated,
    // as every float parameter of the interface does.
    void SetMousePosition(Veltrane::Window* window, float x, float y);
    void SetMousePosition(Veltrane::Window* window, float x, float y, float z);
}

#define TOLUA_DISABLE_tolua_luacommands_Window_Create00
int tolua_luacommands_Window_Create00(lua_State* L);
