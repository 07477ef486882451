/*
 * Replaces the Shape table's ConvexHull, PolyMesh and ConvexDecomposition entries with one shared
 * routine. It checks for the class table, a Surface argument and nothing after it, refuses a null
 * surface, and pushes the shape the chosen engine builder returns.
 */
#include "Lua/ShapeBinding.h"

#include "Geometry/Surface.h"
#include "Lua/EntryGuards.h"
#include "Lua/GluePrelude.h"
#include "Physics/Shape.h"

namespace
{
    using Veltrane::Shape;
    using Veltrane::Surface;

    // The builder is passed as a function pointer along with the entry's error text, so the three
    // entries share one set of checks and differ only in what they build and what they report.
    int Build(lua_State* L, Shape* (*builder)(Surface*), const char* failure)
    {
        tolua_Error error;
        if (!tolua_isusertable(L, 1, "Shape", 0, &error) ||
            !VeltraneLua::EntryGuards::IsObjectArgument(L, 2, "Surface", 0, &error) || !tolua_isnoobj(L, 3, &error))
        {
            tolua_error(L, failure, &error);
            return 0;
        }
        Surface* const surface = static_cast<Surface*>(tolua_tousertype(L, 2, 0));
        if (!surface)
        {
            // A nil argument arrives here as a null pointer. The error record is filled by hand to
            // name argument 2 as a Surface, so the script sees the same argument error a failed
            // type check gives.
            error.index = 2;
            error.array = 0;
            error.type = "Surface";
            tolua_error(L, failure, &error);
            return 0;
        }
        VeltraneLua::PushUnowned(L, builder(surface), "Shape");
        return 1;
    }
}

int tolua_luacommands_Shape_ConvexHull00(lua_State* L)
{
    return Build(L, Shape::ConvexHull, "#ferror in function 'ConvexHull'.");
}

int tolua_luacommands_Shape_PolyMesh00(lua_State* L)
{
    return Build(L, Shape::PolyMesh, "#ferror in function 'PolyMesh'.");
}

int tolua_luacommands_Shape_ConvexDecomposition00(lua_State* L)
{
    return Build(L, Shape::ConvexDecomposition, "#ferror in function 'ConvexDecomposition'.");
}
