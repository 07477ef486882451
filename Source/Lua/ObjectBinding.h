#pragma once

#include "Script/LuaHeaders.h"

// `Release` of the Object table. A value that Lua's collector owns (a copy returned by
// value, or one made with `new_local`) would be deleted twice if a script released it
// to zero: once here and once by the collector, through a userdata that still points
// at freed memory. Releasing the last reference therefore also empties the userdata
// and takes it off the collector's list, once the destruction has run. Getters hand
// out what the engine holds without a reference of the script's own, so a script may
// not give up a reference that one of the engine's holders owns (Object::CountHolds):
// that raises an error and changes nothing. Checks, texts and results are otherwise
// those of the generated entry.
#define TOLUA_DISABLE_tolua_luacommands_Object_Release00

int tolua_luacommands_Object_Release00(lua_State* L);
