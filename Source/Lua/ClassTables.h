#pragma once

#include "Script/LuaHeaders.h"

namespace VeltraneLua
{
    // The metatables of the bound classes, which the runtime registers under their type
    // names (and each name under its metatable).
    class ClassTables
    {
    public:
        // Calls the visitor once per class with its metatable on top of the stack.
        static void ForEach(lua_State* L, void (*visit)(lua_State* L));
        // Replaces the function under the key in the metatable on top by a closure of the
        // wrapper over it (and over the wrapper's own upvalues, already on the stack
        // above the metatable, `extra` of them); nothing when no function stands there
        // or when it is already such a closure.
        static void Wrap(lua_State* L, const char* key, lua_CFunction wrapper, const int extra);
    };
}
