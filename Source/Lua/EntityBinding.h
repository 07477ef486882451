#pragma once

#include "Math/dVec3.h"
#include "Script/LuaHeaders.h"

namespace Veltrane
{
    class Entity;
}

// Entries of the Entity table that the engine class does not offer as they stand.
namespace VeltraneLua
{
    // The double-precision forms of SetPosition: a dVec3, and three numbers kept in
    // double precision until the call; both reduce to single precision for the engine.
    void SetPosition(Veltrane::Entity* entity, const Veltrane::dVec3& position, bool global);
    void SetPosition(Veltrane::Entity* entity, double x, double y, double z, bool global);
    // Point and GetDistanceToEntity need a real entity: nil is their argument error.
    void Point(Veltrane::Entity* entity, Veltrane::Entity& target, int axis, float rate, float roll);
    float GetDistanceToEntity(Veltrane::Entity* entity, Veltrane::Entity& other);
    // So do the copying steps: a nil target is their argument error.
    void CopyTo(Veltrane::Entity* entity, Veltrane::Entity& target, int mode);
    void CopyKids(Veltrane::Entity* entity, Veltrane::Entity& target, int mode);
}

// Writing parent or world bare would make the pointers disagree with the lists they
// stand for, and the next re-parenting or destruction would corrupt them: parent is
// written through SetParent (keeping the global transform), and world accepts only
// the world the entity is in.
#define TOLUA_DISABLE_tolua_set_Entity_parent_ptr
#define TOLUA_DISABLE_tolua_set_Entity_world_ptr
int tolua_set_Entity_parent_ptr(lua_State* L);
int tolua_set_Entity_world_ptr(lua_State* L);
