#include "Lua/EntryGuards.h"

#include "Lua/ClassTables.h"
#include "Lua/TypeCheck.h"
#include "Script/BoundObjects.h"

namespace VeltraneLua
{
    namespace
    {
        // A userdata that the runtime made holds one pointer; anything smaller is not one.
        void* HeldPointer(lua_State* L, const int index)
        {
            if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*)) return nullptr;
            return *static_cast<void**>(lua_touserdata(L, index));
        }

        // Whether the collector's list names the class table at the upvalue as the
        // owner of the userdata at index 1, which holds the address.
        bool OwnedByCollector(lua_State* L, void* address)
        {
            lua_pushstring(L, "tolua_gc");
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (!lua_istable(L, -1))
            {
                lua_pop(L, 1);
                return false;
            }
            lua_pushlightuserdata(L, address);
            lua_rawget(L, -2);
            const bool owned = lua_rawequal(L, -1, lua_upvalueindex(2)) != 0;
            lua_pop(L, 2);
            return owned;
        }

        int GuardedCollector(lua_State* L)
        {
            void* const address = HeldPointer(L, 1);
            if (!address || !OwnedByCollector(L, address)) return 0;
            lua_settop(L, 1);
            lua_pushvalue(L, lua_upvalueindex(1));
            lua_pushvalue(L, 1);
            lua_call(L, 1, 0);
            Veltrane::BoundObjects::Invalidate(L, 1, address);
            return 0;
        }

        int GuardedGC(lua_State* L)
        {
            if (!HeldPointer(L, 1)) return 0;
            lua_settop(L, 1);
            lua_pushvalue(L, lua_upvalueindex(1));
            lua_insert(L, 1);
            lua_call(L, 1, 0);
            return 0;
        }

        // Lua calls a metamethod with all of its operands; a script that calls one
        // through the class table may leave some out, where the runtime's events read
        // them unchecked. The missing ones are made explicit nils.
        int GuardedEvent(lua_State* L)
        {
            lua_settop(L, static_cast<int>(lua_tointeger(L, lua_upvalueindex(2))));
            // Most events take no upvalues of their own and are called in place.
            const lua_CFunction event = lua_tocfunction(L, lua_upvalueindex(1));
            if (lua_toboolean(L, lua_upvalueindex(3))) return event(L);
            const int arguments = lua_gettop(L);
            lua_pushvalue(L, lua_upvalueindex(1));
            lua_insert(L, 1);
            lua_call(L, arguments, LUA_MULTRET);
            return lua_gettop(L);
        }

        struct Operands
        {
            const char* event;
            int count;
        };
        const Operands GuardedEvents[] = {{"__index", 2}, {"__newindex", 3}, {"__add", 2}, {"__sub", 2}, {"__mul", 2},
            {"__div", 2}, {"__eq", 2}, {"__lt", 2}, {"__le", 2}};

        void WrapEvent(lua_State* L, const Operands& operands)
        {
            lua_pushstring(L, operands.event);
            lua_rawget(L, -2);
            const bool wrap = lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != GuardedEvent;
            if (!wrap)
            {
                lua_pop(L, 1);
                return;
            }
            const bool bare = lua_getupvalue(L, -1, 1) == nullptr;
            if (!bare) lua_pop(L, 1);
            lua_pushinteger(L, operands.count);
            lua_pushboolean(L, bare);
            lua_pushcclosure(L, GuardedEvent, 3);
            lua_pushstring(L, operands.event);
            lua_insert(L, -2);
            lua_rawset(L, -3);
        }

        // Replaces the C function under the key in the table at the top by the guard,
        // which keeps the original (and, for a collector, the table) as upvalues.
        void Wrap(lua_State* L, const char* key, lua_CFunction guard, const int upvalues)
        {
            lua_pushstring(L, key);
            lua_rawget(L, -2);
            if (!lua_iscfunction(L, -1) || lua_tocfunction(L, -1) == guard)
            {
                lua_pop(L, 1);
                return;
            }
            if (upvalues == 2) lua_pushvalue(L, -2);
            lua_pushcclosure(L, guard, upvalues);
            lua_pushstring(L, key);
            lua_insert(L, -2);
            lua_rawset(L, -3);
        }
    }

    int EntryGuards::IsObjectArgument(lua_State* L, const int index, const char* type, const int def, tolua_Error* error)
    {
        if (!TypeCheck::IsUserType(L, index, type, def, error)) return 0;
        if (lua_type(L, index) != LUA_TUSERDATA || HeldPointer(L, index)) return 1;
        error->index = index;
        error->array = 0;
        error->type = type;
        return 0;
    }

    void* EntryGuards::ToSelf(lua_State* L, const char* type)
    {
        tolua_Error error;
        if (!TypeCheck::IsUserType(L, 1, type, 0, &error) || lua_type(L, 1) != LUA_TUSERDATA) return nullptr;
        return HeldPointer(L, 1);
    }

    void EntryGuards::Install(lua_State* L)
    {
        ClassTables::ForEach(L, [](lua_State* state) {
            Wrap(state, "__gc", GuardedGC, 1);
            Wrap(state, ".collector", GuardedCollector, 2);
            for (const Operands& operands : GuardedEvents) WrapEvent(state, operands);
        });
    }
}
