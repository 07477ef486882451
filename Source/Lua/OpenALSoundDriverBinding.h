#pragma once

#include "Script/LuaHeaders.h"

// The interface stands below the back ends, so OpenALSoundDriver:Create() makes its
// driver through the registration point the OpenAL back end fills when it is
// installed: a new driver, not made current, with one reference for the script.
#define TOLUA_DISABLE_tolua_luacommands_OpenALSoundDriver_Create00
int tolua_luacommands_OpenALSoundDriver_Create00(lua_State* L);
