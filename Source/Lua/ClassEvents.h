#pragma once

#include "Script/LuaHeaders.h"

namespace VeltraneLua
{
    // Faster forms of the runtime's events for the objects of every class: reading a
    // field or finding a method (`__index`), writing a field (`__newindex`) and the
    // arithmetic operators. They take the runtime's steps in the runtime's order, but
    // read the class tables directly, keep the outcome of a name's walk through them
    // until one of the tables it read is written, do not try a plain name as a number,
    // and call a native entry in place instead of through a second call. Whatever they
    // do not handle themselves (class tables, numeric keys, an object with script values
    // of its own, an array field, operands without an entry) goes to the event they
    // replace, which therefore also raises every error.
    class ClassEvents
    {
    public:
        static void Install(lua_State* L);
    };
}
