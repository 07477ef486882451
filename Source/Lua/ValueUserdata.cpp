#include "Lua/ValueUserdata.h"

#include "Lua/ClassTables.h"

namespace VeltraneLua
{
    namespace
    {
        int Collect(lua_State* L)
        {
            if (ValueUserdata::Holds(L, 1))
            {
                ValueUserdata::Destroy(L, 1);
                return 0;
            }
            lua_pushvalue(L, lua_upvalueindex(1));
            lua_insert(L, 1);
            lua_call(L, lua_gettop(L) - 1, 0);
            return 0;
        }

        // A class's collector called by a script: a value of the class that lives in its
        // userdata is destroyed there, one of another class is left alone, as a copy
        // on the heap is deleted only by the collector of the class that registered it.
        int CollectOfClass(lua_State* L)
        {
            if (!ValueUserdata::Holds(L, 1)) return Collect(L);
            lua_getmetatable(L, 1);
            if (lua_rawequal(L, -1, lua_upvalueindex(2))) ValueUserdata::Destroy(L, 1);
            return 0;
        }

        void WrapCollectors(lua_State* L)
        {
            ClassTables::Wrap(L, "__gc", Collect, 0);
            lua_pushvalue(L, -1);
            ClassTables::Wrap(L, ".collector", CollectOfClass, 1);
        }
    }

    bool ValueUserdata::Holds(lua_State* L, const int index)
    {
        if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) <= Offset) return false;
        char* const block = static_cast<char*>(lua_touserdata(L, index));
        return *reinterpret_cast<void**>(block) == block + Offset;
    }

    void ValueUserdata::Destroy(lua_State* L, const int index)
    {
        void** const block = static_cast<void**>(lua_touserdata(L, index));
        Veltrane::Object* const object = static_cast<Veltrane::Object*>(*block);
        *block = nullptr;
        object->~Object();
    }

    void ValueUserdata::Adopt(lua_State* L, const char* type)
    {
        luaL_getmetatable(L, type);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, LUA_REGISTRYINDEX);
        lua_setfenv(L, -2);
    }

    void ValueUserdata::Install(lua_State* L) { ClassTables::ForEach(L, WrapCollectors); }
}
