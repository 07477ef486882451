#include "Lua/ClassTables.h"

namespace VeltraneLua
{
    namespace
    {
        bool IsClassTable(lua_State* L, const int index)
        {
            if (!lua_istable(L, index)) return false;
            lua_pushvalue(L, index);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const bool named = lua_type(L, -1) == LUA_TSTRING;
            lua_pop(L, 1);
            return named;
        }
    }

    void ClassTables::ForEach(lua_State* L, void (*visit)(lua_State* L))
    {
        lua_pushnil(L);
        while (lua_next(L, LUA_REGISTRYINDEX))
        {
            if (lua_type(L, -2) == LUA_TSTRING && IsClassTable(L, -1)) visit(L);
            lua_pop(L, 1);
        }
    }

    void ClassTables::Wrap(lua_State* L, const char* key, lua_CFunction wrapper, const int extra)
    {
        const int metatable = lua_gettop(L) - extra;
        // Raw access: a class table's own metatable is its base's, whose events would
        // answer for a missing key.
        lua_pushstring(L, key);
        lua_rawget(L, metatable);
        if (!lua_isfunction(L, -1) || lua_tocfunction(L, -1) == wrapper)
        {
            lua_settop(L, metatable);
            return;
        }
        // The replaced function is the wrapper's first upvalue.
        lua_insert(L, metatable + 1);
        lua_pushcclosure(L, wrapper, extra + 1);
        lua_pushstring(L, key);
        lua_insert(L, -2);
        lua_rawset(L, metatable);
    }
}
