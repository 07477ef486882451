#pragma once

#include "Script/LuaHeaders.h"

namespace VeltraneLua
{
    // The runtime's checks take a userdata with a class's metatable for an object of
    // that class, whatever it holds; these guards add what the runtime leaves out, so
    // that no script reaches freed memory through an entry.
    class EntryGuards
    {
    public:
        // The runtime's object check, which also refuses the emptied userdata of a
        // deleted object (the glue calls this in place of `tolua_isusertype` for every
        // argument after self, whose own check gives the self error).
        static int IsObjectArgument(lua_State* L, const int index, const char* type, const int def, tolua_Error* error);
        // The self of a field getter or setter: the runtime calls these only with an
        // object of the class, but a script can call them through the class's
        // `.get` and `.set` tables with anything. Null for anything else, which then
        // gives the self error.
        static void* ToSelf(lua_State* L, const char* type);
        // Wraps every class's `__gc` and `.collector`, which scripts can call directly:
        // a collector then deletes only an object that Lua's collector owns, and
        // empties its userdata so that nothing reaches it afterwards.
        static void Install(lua_State* L);
    };
}
