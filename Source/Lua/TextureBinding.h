#pragma once

#include "Script/LuaHeaders.h"

// GetPixels and SetPixels of the Texture table hand the bytes of the script's own
// string to the engine, which reads or writes a whole level there. A string shorter
// than the level, nil or a number for GetPixels (a number's text is a shared constant),
// a level outside what the GPU can hold and a face outside the cube would let the
// engine touch memory that is not the script's, so each is refused with the entry's
// own argument error; otherwise checks and texts are those of the generated entries.
#define TOLUA_DISABLE_tolua_luacommands_Texture_GetPixels00
#define TOLUA_DISABLE_tolua_luacommands_Texture_SetPixels00

int tolua_luacommands_Texture_GetPixels00(lua_State* L);
int tolua_luacommands_Texture_SetPixels00(lua_State* L);
