#pragma once

#include "Script/LuaHeaders.h"

namespace VeltraneLua
{
    // A Lua number as the interface's unsigned 32-bit integer: truncated toward zero to
    // 64 bits, of which the low 32 are kept (-1 gives 4294967295). NaN and numbers
    // beyond the 64-bit range give 0, where a plain cast would be undefined.
    unsigned int ToUnsigned32(const lua_Number number);
}

// The numeric-index entries (`.geti`, `.seti`) of the vector and matrix tables. The
// generator converts the index with a plain cast, which is undefined for negative,
// fractional-negative, huge and NaN indices that scripts can pass, so these are
// written by hand and take the generated entries' places under the same names.
#define TOLUA_DISABLE_tolua_luacommands_dVec3__seti00
#define TOLUA_DISABLE_tolua_luacommands_dVec3__geti00
#define TOLUA_DISABLE_tolua_luacommands_Mat3__seti00
#define TOLUA_DISABLE_tolua_luacommands_Mat3__geti00
#define TOLUA_DISABLE_tolua_luacommands_Mat4__seti00
#define TOLUA_DISABLE_tolua_luacommands_Mat4__geti00
#define TOLUA_DISABLE_tolua_luacommands_Vec3__seti00
#define TOLUA_DISABLE_tolua_luacommands_Vec3__geti00
#define TOLUA_DISABLE_tolua_luacommands_Vec4__seti00
#define TOLUA_DISABLE_tolua_luacommands_Vec4__geti00

int tolua_luacommands_dVec3__seti00(lua_State* L);
int tolua_luacommands_dVec3__geti00(lua_State* L);
int tolua_luacommands_Mat3__seti00(lua_State* L);
int tolua_luacommands_Mat3__geti00(lua_State* L);
int tolua_luacommands_Mat4__seti00(lua_State* L);
int tolua_luacommands_Mat4__geti00(lua_State* L);
int tolua_luacommands_Vec3__seti00(lua_State* L);
int tolua_luacommands_Vec3__geti00(lua_State* L);
int tolua_luacommands_Vec4__seti00(lua_State* L);
int tolua_luacommands_Vec4__geti00(lua_State* L);
