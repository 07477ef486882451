#pragma once

#include <string>
#include <type_traits>

#include "Foundation/Object.h"
#include "Foundation/ObjectLink.h"
#include "Foundation/ToInteger.h"
#include "Lua/EntryGuards.h"
#include "Lua/TypeCheck.h"
#include "Lua/ValueUserdata.h"
#include "Script/BoundObjects.h"
#include "Script/LuaHeaders.h"

// Included first by the generated glue. The glue names every bound class without its
// namespace; each package file brings its class in with a using-declaration.

namespace VeltraneLua
{
    // Every push of an object that Lua does not own (pointer results, pointer fields
    // and the aliases of value members) goes through here, so that engine objects are
    // watched for their destruction; collected copies keep the runtime's plain push.
    template <class T>
    void PushUnowned(lua_State* L, T* value, const char* type)
    {
        void* const address = const_cast<void*>(static_cast<const void*>(value));
        if constexpr (std::is_base_of<Veltrane::Object, std::remove_cv_t<T>>::value)
        {
            Veltrane::Object* const object = const_cast<Veltrane::Object*>(static_cast<const Veltrane::Object*>(value));
            Veltrane::BoundObjects::Push(L, object, address, type);
        }
        else
        {
            tolua_pushusertype(L, address, type);
        }
    }

    // Every Lua number the glue hands to a parameter or a field comes through here,
    // so that no number a script passes is converted with a plain cast: integers
    // (and enumerations, through the generator's own int) by the defined truncation,
    // floating types as they are.
    template <class T>
    std::remove_cv_t<T> FromNumber(const lua_Number number)
    {
        using Value = std::remove_cv_t<T>;
        if constexpr (std::is_integral<Value>::value)
            return Veltrane::ToInteger<Value>(number);
        else
            return static_cast<Value>(number);
    }

    // A field that names an object through a link (an event's source) pushes what the
    // link names now, nil once the object is gone.
    inline void PushUnowned(lua_State* L, const Veltrane::ObjectLink& link, const char* type)
    {
        PushUnowned(L, static_cast<Veltrane::Object*>(link), type);
    }
}
