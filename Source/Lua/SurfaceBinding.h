#pragma once

#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"

// The Lua table Surface offers forms the engine class has no overload for: a pick
// without a radius and vertices with some attributes left out. The package file binds
// these free functions as methods (tolua_outside); each fills in the defaults and calls
// the engine's fullest form.
namespace VeltraneLua
{
    bool Pick(Veltrane::Surface* surface, const Veltrane::Vec3& p0, const Veltrane::Vec3& p1,
              Veltrane::PickInfo& pick);
    int AddVertex(Veltrane::Surface* surface, const Veltrane::Vec3& position);
    int AddVertex(Veltrane::Surface* surface, const Veltrane::Vec3& position, const Veltrane::Vec3& normal);
    int AddVertex(Veltrane::Surface* surface, const Veltrane::Vec3& position, const Veltrane::Vec3& normal,
                  const Veltrane::Vec2& texcoords0);
    int AddVertex(Veltrane::Surface* surface, const Veltrane::Vec3& position, const Veltrane::Vec3& normal,
                  const Veltrane::Vec2& texcoords0, const Veltrane::Vec2& texcoords1);
}
