#include "Lua/StreamBinding.h"

#include "Foundation/Stream.h"
#include "Foundation/ToInteger.h"
#include "Script/BoundObjects.h"

namespace
{
    typedef void (Veltrane::Stream::*Transfer)(const void* buffer, const int size);

    // A light userdata comes from the engine and is trusted with its count; a full one
    // is a block Lua allocated, whose size is known, unless it is a bound object, whose
    // block is the pointer to its object: bytes read into it would aim the object's
    // userdata anywhere.
    bool BufferHolds(lua_State* L, const int size)
    {
        if (size <= 0) return true;
        if (lua_islightuserdata(L, 2)) return lua_touserdata(L, 2) != nullptr;
        return lua_type(L, 2) == LUA_TUSERDATA && !Veltrane::BoundObjects::IsBound(L, 2) &&
               lua_objlen(L, 2) >= static_cast<size_t>(size);
    }

    int Move(lua_State* L, const char* name, const char* failure, Transfer transfer)
    {
        tolua_Error error;
        if (!tolua_isusertype(L, 1, "Stream", 0, &error) || !tolua_isuserdata(L, 2, 0, &error) ||
            !tolua_isnumber(L, 3, 0, &error) || !tolua_isnoobj(L, 4, &error))
        {
            tolua_error(L, failure, &error);
            return 0;
        }
        Veltrane::Stream* const self = static_cast<Veltrane::Stream*>(tolua_tousertype(L, 1, 0));
        const int size = Veltrane::ToInteger<int>(tolua_tonumber(L, 3, 0));
        if (!self) tolua_error(L, name, nullptr);
        if (!BufferHolds(L, size))
        {
            error.index = 2;
            error.array = 0;
            error.type = "userdata";
            tolua_error(L, failure, &error);
            return 0;
        }
        (self->*transfer)(lua_touserdata(L, 2), size);
        return 0;
    }
}

int tolua_luacommands_Stream_Read00(lua_State* L)
{
    return Move(L, "invalid 'self' in function 'Read'", "#ferror in function 'Read'.", &Veltrane::Stream::Read);
}

int tolua_luacommands_Stream_Write00(lua_State* L)
{
    return Move(L, "invalid 'self' in function 'Write'", "#ferror in function 'Write'.", &Veltrane::Stream::Write);
}
