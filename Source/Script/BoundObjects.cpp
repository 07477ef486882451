#include "Script/BoundObjects.h"

#include "Foundation/Object.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"

// The stack's own bounds, for the room check of every push.
extern "C"
{
#include "lstate.h"
}

namespace Veltrane
{
    std::unordered_map<Object*, void*>& BoundObjects::watched = *new std::unordered_map<Object*, void*>;

    namespace
    {
        // Our own weak map from address to userdata, so that a destroyed object's
        // userdata can be found without walking the runtime's tables.
        const char* const BoundTable = "veltrane.bound";

        void PushBoundTable(lua_State* L) { BoundObjects::PushWeakTable(L, BoundTable, "v"); }

        // Removes the runtime's cache entry for the address from the table at the top.
        void DropFromCache(lua_State* L, void* address)
        {
            if (!lua_istable(L, -1)) return;
            lua_pushlightuserdata(L, address);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }

        int DeleteObject(lua_State* L)
        {
            if (BoundObjects::IsBound(L, 1)) delete *static_cast<Object**>(lua_touserdata(L, 1));
            return 0;
        }
    }

    // The push runs no finalizer of a script's: one that released the object would leave
    // the rest of the push, and the binding that asked for it, with a freed object.
    // Every state of the interpreter, its coroutines', shares the registry: the userdata is
    // watched whichever pushed it, and emptied on whichever runs when the object ends.
    void BoundObjects::PushWeakTable(lua_State* L, const char* const name, const char* const mode)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, name);
        if (lua_istable(L, -1)) return;
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, name);
    }

    void BoundObjects::Push(lua_State* L, Object* object, void* address, const char* type)
    {
        MakeRoom(L);
        // A released object that an engine frame still keeps is gone for scripts.
        if (object && object->Released())
        {
            lua_pushnil(L);
            return;
        }
        const Interpreter::CollectorPause pause(L);
        tolua_pushusertype(L, address, type);
        if (!object || lua_type(L, -1) != LUA_TUSERDATA) return;
        if (watched.find(object) == watched.end())
        {
            watched.emplace(object, address);
            object->AddHook(Object::DeleteHook, &BoundObjects::Deleted);
        }
        Remember(L, address);
    }

    void BoundObjects::PushOwnClass(lua_State* L, Object* object, const bool owned)
    {
        MakeRoom(L);
        if (object->Released())
        {
            lua_pushnil(L);
            return;
        }
        const Interpreter::CollectorPause pause(L);
        std::string type = object->GetClassName();
        luaL_getmetatable(L, type.c_str());
        bool registered = lua_istable(L, -1);
        lua_pop(L, 1);
        if (!registered)
        {
            type = "Object";
            luaL_getmetatable(L, type.c_str());
            registered = lua_istable(L, -1);
            lua_pop(L, 1);
        }
        // Without the programming interface no class is known to the runtime.
        if (!registered) lua_pushlightuserdata(L, object);
        else if (owned) tolua_pushusertype_and_takeownership(L, object, type.c_str());
        else Push(L, object, object, type.c_str());
    }

    Object* BoundObjects::ToObject(lua_State* L, const int index)
    {
        if (!IsBound(L, index)) return nullptr;
        return *static_cast<Object**>(lua_touserdata(L, index));
    }

    bool BoundObjects::IsBound(lua_State* L, const int index)
    {
        // The runtime registers every class metatable under its type name.
        if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return false;
        lua_rawget(L, LUA_REGISTRYINDEX);
        const bool bound = lua_isstring(L, -1) != 0;
        lua_pop(L, 1);
        return bound;
    }

    void BoundObjects::InstallObjectCollectors(lua_State* L)
    {
        const int top = lua_gettop(L);
        luaL_getmetatable(L, "Object");
        const int root = lua_gettop(L);
        lua_getfield(L, LUA_REGISTRYINDEX, "tolua_super");
        if (!lua_istable(L, root) || !lua_istable(L, -1))
        {
            lua_settop(L, top);
            return;
        }
        const int supers = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, supers))
        {
            // key: a class metatable; value: the set of its bases' type names.
            bool derived = lua_rawequal(L, -2, root) != 0;
            if (!derived && lua_istable(L, -1))
            {
                lua_getfield(L, -1, "Object");
                derived = lua_toboolean(L, -1) != 0;
                lua_pop(L, 1);
            }
            if (derived && lua_istable(L, -2))
            {
                lua_pushstring(L, ".collector");
                lua_rawget(L, -3);
                const bool has = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (!has)
                {
                    lua_pushstring(L, ".collector");
                    lua_pushcfunction(L, DeleteObject);
                    lua_rawset(L, -4);
                }
            }
            lua_pop(L, 1);
        }
        // The root class itself has no entry of bases.
        lua_pushstring(L, ".collector");
        lua_rawget(L, root);
        if (lua_isnil(L, -1))
        {
            lua_pushstring(L, ".collector");
            lua_pushcfunction(L, DeleteObject);
            lua_rawset(L, root);
        }
        lua_settop(L, top);
    }

    void BoundObjects::Forget()
    {
        for (const auto& entry : watched) entry.first->RemoveHook(Object::DeleteHook, &BoundObjects::Deleted);
        watched.clear();
    }

    std::size_t BoundObjects::Watched() { return watched.size(); }

    // Every push of every call into scripts comes here: a stack with room to spare answers
    // at once, and only one near its end asks Lua to grow it.
    bool BoundObjects::HasRoom(lua_State* L, const int slots)
    {
        return L->stack_last - L->top > slots || lua_checkstack(L, slots);
    }

    void BoundObjects::MakeRoom(lua_State* L, const int slots)
    {
        if (!HasRoom(L, slots)) luaL_error(L, "stack overflow");
    }

    void BoundObjects::Remember(lua_State* L, void* address)
    {
        PushBoundTable(L);
        lua_pushlightuserdata(L, address);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    void BoundObjects::Invalidate(lua_State* L, const int index, void* address)
    {
        const int userdata = index < 0 ? lua_gettop(L) + 1 + index : index;
        *static_cast<void**>(lua_touserdata(L, userdata)) = nullptr;
        if (lua_getmetatable(L, userdata))
        {
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, -2);
            DropFromCache(L, address);
            lua_pop(L, 2);
        }
        for (const char* const table : {"tolua_ubox", "tolua_gc"})
        {
            lua_pushstring(L, table);
            lua_rawget(L, LUA_REGISTRYINDEX);
            DropFromCache(L, address);
            lua_pop(L, 1);
        }
    }

    // A destructor's hook: the work is protected.
    void BoundObjects::Deleted(Object* object)
    {
        const auto it = watched.find(object);
        if (it == watched.end()) return;
        void* const address = it->second;
        watched.erase(it);
        lua_State* const L = Interpreter::L;
        if (L) Interpreter::Protect([=] { Empty(L, object, address); });
    }

    void BoundObjects::Empty(lua_State* L, Object* object, void* address)
    {
        PushBoundTable(L);
        const int bound = lua_gettop(L);
        lua_pushlightuserdata(L, address);
        lua_rawget(L, bound);
        if (lua_type(L, -1) != LUA_TUSERDATA) return;
        const int userdata = lua_gettop(L);
        // Emptied first, so that an error in what follows leaves nothing pointing here.
        Invalidate(L, userdata, address);
        lua_pushlightuserdata(L, address);
        lua_pushnil(L);
        lua_rawset(L, bound);
        // The anchor of a persistent object goes with it; the destructor then has
        // nothing left to release.
        if (!object->persistent) return;
        lua_getglobal(L, "objecttable");
        if (lua_istable(L, -1))
        {
            lua_pushvalue(L, userdata);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
        object->persistent = false;
    }
}
