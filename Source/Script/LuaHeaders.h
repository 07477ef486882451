#pragma once

// Lua 5.1's headers declare C functions without C++ linkage of their own.
extern "C"
{
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

#include "tolua++.h"
