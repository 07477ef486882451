#pragma once

#include "Script/LuaHeaders.h"

namespace VeltraneLua
{
    // The runtime's object check looks the wanted type name up by its text and, for an
    // object of a derived class, walks the table of bases by text again: two string
    // lookups on every check, and a method call checks self and each object argument.
    // Once the interface is registered the answer for an object depends only on its
    // metatable and the wanted name, so the answers are kept, keyed by the metatable
    // and by the address of the name. Only the glue calls this, always with a name it
    // holds as a literal, so an address never stands for two names.
    class TypeCheck
    {
    public:
        // `tolua_isusertype`, with the same results and the same error records.
        static int IsUserType(lua_State* L, const int index, const char* type, const int def, tolua_Error* error);
        // Forgets every answer: a new state has new metatables, perhaps at old addresses.
        static void Forget();
    };
}
