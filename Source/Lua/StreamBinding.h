#pragma once

#include "Script/LuaHeaders.h"

// `Read` and `Write` of the Stream table move raw bytes through a buffer a script
// hands over. A missing buffer, or a userdata block smaller than the count, would let a
// script write or read outside memory it owns, so both are refused with the binding's
// own argument error for the buffer; otherwise checks, texts and results are those of
// the generated entries.
#define TOLUA_DISABLE_tolua_luacommands_Stream_Read00
#define TOLUA_DISABLE_tolua_luacommands_Stream_Write00

int tolua_luacommands_Stream_Read00(lua_State* L);
int tolua_luacommands_Stream_Write00(lua_State* L);
