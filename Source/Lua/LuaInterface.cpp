#include "Lua/LuaInterface.h"

#include "Lua/ClassEvents.h"
#include "Lua/EntryGuards.h"
#include "Lua/TypeCheck.h"
#include "Lua/ValueUserdata.h"
#include "Script/BoundObjects.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"

namespace Veltrane
{
    namespace
    {
        // True when the table or one of its bases declares a settable static field
        // under the key at index 2.
        bool HasSetter(lua_State* L)
        {
            lua_pushvalue(L, 1);
            for (int depth = 0; depth < 64 && lua_istable(L, -1); ++depth)
            {
                lua_pushstring(L, ".set");
                lua_rawget(L, -2);
                if (lua_istable(L, -1))
                {
                    lua_pushvalue(L, 2);
                    lua_rawget(L, -2);
                    const bool found = !lua_isnil(L, -1);
                    lua_pop(L, 2);
                    if (found)
                    {
                        lua_pop(L, 1);
                        return true;
                    }
                }
                else
                {
                    lua_pop(L, 1);
                }
                if (!lua_getmetatable(L, -1)) break;
                lua_remove(L, -2);
            }
            lua_pop(L, 1);
            return false;
        }

        // A class table is also the metatable of its objects and of its derived class
        // tables. Assigning a new name to a derived class table reaches the base's
        // handler, which only knows objects and loops; a plain table entry is what a
        // script expects (and it hides a constant of the same name from then on).
        int ClassNewIndex(lua_State* L)
        {
            if (lua_type(L, 1) == LUA_TTABLE && !HasSetter(L))
            {
                lua_settop(L, 3);
                lua_rawset(L, 1);
                return 0;
            }
            lua_pushvalue(L, lua_upvalueindex(1));
            lua_insert(L, 1);
            lua_call(L, lua_gettop(L) - 1, 0);
            return 0;
        }

        void WrapClassAssignments(lua_State* L)
        {
            lua_pushvalue(L, LUA_GLOBALSINDEX);
            lua_pushnil(L);
            while (lua_next(L, -2))
            {
                if (lua_istable(L, -1))
                {
                    lua_pushstring(L, "tolua_ubox");
                    lua_rawget(L, -2);
                    const bool isclass = !lua_isnil(L, -1);
                    lua_pop(L, 1);
                    lua_pushstring(L, "__newindex");
                    lua_rawget(L, -2);
                    if (isclass && lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != ClassNewIndex)
                    {
                        lua_pushcclosure(L, ClassNewIndex, 1);
                        lua_pushstring(L, "__newindex");
                        lua_insert(L, -2);
                        lua_rawset(L, -3);
                    }
                    else
                    {
                        lua_pop(L, 1);
                    }
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }

        int Register(lua_State* L)
        {
            const int result = tolua_luacommands_open(L);
            WrapClassAssignments(L);
            // The guards wrap every collector, the engine classes' included.
            BoundObjects::InstallObjectCollectors(L);
            VeltraneLua::EntryGuards::Install(L);
            // The runtime's own table (casts, ownership, peers) is no part of the
            // interface, and each of its entries undoes a guarantee the bindings keep.
            lua_pushnil(L);
            lua_setglobal(L, "tolua");
            // Last, so that they replace whatever stands in the events by then.
            VeltraneLua::ValueUserdata::Install(L);
            VeltraneLua::ClassEvents::Install(L);
            VeltraneLua::TypeCheck::Forget();
            return result;
        }
    }

    void LuaInterface::Install() { Interpreter::RegisterInterface = Register; }
}
