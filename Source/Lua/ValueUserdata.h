#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "Foundation/Object.h"
#include "Script/LuaHeaders.h"

namespace VeltraneLua
{
    // A value that a binding returns by value, or a math value that a script makes to be
    // collected, lives inside its own userdata, right after the pointer the runtime
    // reads: one allocation per value, Lua's, and no entry in the runtime's cache of
    // userdata by address, which only serves to find the one userdata of an object
    // pushed again, and nothing pushes a fresh copy again. The class's own metatable
    // applies as to any other object of the class; the collector runs the value's
    // virtual destructor in place.
    class ValueUserdata
    {
    public:
        // Pushes a copy of the value, which Lua then owns, and returns the copy.
        template <class T>
        static T* Push(lua_State* L, const T& value, const char* type)
        {
            static_assert(std::is_base_of<Veltrane::Object, T>::value, "only engine values live in a userdata");
            static_assert(alignof(T) <= Offset, "the userdata block is aligned for a pointer");
            void* const block = lua_newuserdata(L, Offset + sizeof(T));
            T* const object = new (static_cast<char*>(block) + Offset) T(value);
            *static_cast<void**>(block) = object;
            Adopt(L, type);
            return object;
        }

        // Whether the userdata at the index holds a value of its own.
        static bool Holds(lua_State* L, const int index);
        // Empties the userdata at the index, which holds a value of its own, and runs the
        // value's destructor: what deleting it is for a value that Lua owns.
        static void Destroy(lua_State* L, const int index);
        // Makes every class's collectors (`__gc`, and `.collector`, which scripts can
        // call) run the destructor of a value held in place.
        static void Install(lua_State* L);

    private:
        static constexpr std::size_t Offset = sizeof(void*);

        // Gives the new userdata on top the class's metatable, and no table of script
        // values of its own, as the runtime does for the userdata it makes.
        static void Adopt(lua_State* L, const char* type);
    };
}
