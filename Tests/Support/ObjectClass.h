#pragma once

#include "Script/LuaHeaders.h"

namespace VeltraneTest
{
    // The root class alone, so that objects can be pushed as typed userdata and values
    // that Lua owns are collected, without the whole programming interface.
    inline int RegisterObjectClass(lua_State* L)
    {
        tolua_usertype(L, "Object");
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_cclass(L, "Object", "Object", "", nullptr);
        tolua_endmodule(L);
        return 1;
    }
}
