#pragma once

#include <cstddef>
#include <unordered_map>

struct lua_State;

namespace Veltrane
{
    class Object;

    // The binding runtime keeps one userdata per object address, so an object that is
    // deleted while Lua still holds its userdata would hand that stale userdata (its
    // old class and script values) to the next object built at the same address, and
    // calls through it would reach freed memory. Objects pushed to Lua without
    // handing them to Lua's collector are therefore watched through a delete hook:
    // when one is destroyed, its userdata is emptied (calls then raise the "invalid
    // 'self'" error) and dropped from the runtime's cache. Values Lua owns (collected
    // copies) are not watched; Lua decides their lifetime itself.
    class BoundObjects
    {
    public:
        // What a push of an object may take on the stack, the runtime's look-ups included.
        static constexpr int PushSlots = 8;
        // Makes room for the slots on the state's stack, or raises the Lua error "stack
        // overflow" when its frame can take no more; HasRoom answers false instead.
        static void MakeRoom(lua_State* L, const int slots = PushSlots);
        static bool HasRoom(lua_State* L, const int slots);
        // The registry's table of that name, made with weak keys ("k") or values ("v")
        // when it is not there yet.
        static void PushWeakTable(lua_State* L, const char* const name, const char* const mode);
        // Pushes the object as typed userdata that Lua never collects. The address
        // is what Lua holds (the object's own address for every engine class).
        static void Push(lua_State* L, Object* object, void* address, const char* type);
        // Pushes the object under its own class name, handing it to Lua's collector
        // when owned; an unregistered class name falls back to "Object".
        static void PushOwnClass(lua_State* L, Object* object, const bool owned);
        // The engine object held by the value at the index, or null for anything that
        // is not a bound object (plain and light userdata included).
        static Object* ToObject(lua_State* L, const int index);
        // Whether the value at the index is a userdata the binding runtime made.
        static bool IsBound(lua_State* L, const int index);
        // Engine classes have no collector of their own; an object handed to Lua's
        // collector must still be deleted through its destructor, never freed.
        static void InstallObjectCollectors(lua_State* L);
        // Empties the userdata at the index, which held the object at the address, and
        // drops it from the runtime's caches and from the collector's list, so that
        // later calls raise the "invalid 'self'" error and nothing frees it again.
        static void Invalidate(lua_State* L, const int index, void* address);
        // Stops watching every object; called before the state is closed.
        static void Forget();
        static std::size_t Watched();

    private:
        // Never destroyed: objects may be deleted while the process ends, after a static
        // map would be gone, and an object a script made and never released stays
        // reachable to the leak checker, as it is to the script's state.
        static std::unordered_map<Object*, void*>& watched;

        static void Deleted(Object* object);
        // Empties the userdata of a destroyed object, anchor and caches included.
        static void Empty(lua_State* L, Object* object, void* address);
        static void Remember(lua_State* L, void* address);
    };
}
