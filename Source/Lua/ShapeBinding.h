#pragma once

#include "Script/LuaHeaders.h"

// ConvexHull, PolyMesh and ConvexDecomposition of the Shape table read the surface they
// are given, so nil, which the generated check lets through for an object parameter,
// is refused with the entry's own argument error; otherwise checks and texts are those
// of the generated entries.
#define TOLUA_DISABLE_tolua_luacommands_Shape_ConvexHull00
#define TOLUA_DISABLE_tolua_luacommands_Shape_PolyMesh00
#define TOLUA_DISABLE_tolua_luacommands_Shape_ConvexDecomposition00

int tolua_luacommands_Shape_ConvexHull00(lua_State* L);
int tolua_luacommands_Shape_PolyMesh00(lua_State* L);
int tolua_luacommands_Shape_ConvexDecomposition00(lua_State* L);
