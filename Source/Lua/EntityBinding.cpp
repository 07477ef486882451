/*
 * Adapts entity entries for the Lua table and writes two field setters by hand. Position overloads
 * narrow doubles to floats, reference parameters become the pointers the engine takes, and each
 * copy runs as a callback handed to Entity::Copied with both entities. The setters share Assigned,
 * which checks self and the value and raises the errors; parent then goes through SetParent, and
 * world only accepts the entity's current world.
 */
#include "Lua/EntityBinding.h"

#include "Entities/Entity.h"
#include "Lua/EntryGuards.h"
#include "World/World.h"

namespace VeltraneLua
{
    void SetPosition(Veltrane::Entity* entity, const Veltrane::dVec3& position, bool global)
    {
        entity->SetPosition(Veltrane::Vec3(position), global);
    }

    void SetPosition(Veltrane::Entity* entity, double x, double y, double z, bool global)
    {
        entity->SetPosition(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), global);
    }

    void Point(Veltrane::Entity* entity, Veltrane::Entity& target, int axis, float rate, float roll)
    {
        // Taking the address of the reference gives the engine a pointer that is never null.
        entity->Point(&target, axis, rate, roll);
    }

    float GetDistanceToEntity(Veltrane::Entity* entity, Veltrane::Entity& other)
    {
        return entity->GetDistanceToEntity(&other);
    }

    void CopyTo(Veltrane::Entity* entity, Veltrane::Entity& target, int mode)
    {
        // The lambda captures by reference, so Copied must run it before this function returns.
        Veltrane::Entity::Copied(entity, &target, [&] { entity->CopyTo(&target, mode); });
    }

    void CopyKids(Veltrane::Entity* entity, Veltrane::Entity& target, int mode)
    {
        Veltrane::Entity::Copied(entity, &target, [&] { entity->CopyKids(&target, mode); });
    }
}

namespace
{
    using Veltrane::Entity;

    // The checks and texts of the generated field setters; the value, an Entity or a
    // World, or nil. The texts are whole constants: a Lua error leaves this frame
    // without running destructors.
    Entity* Assigned(lua_State* L, const char* selferror, const char* type, void** value)
    {
        Entity* const self = static_cast<Entity*>(VeltraneLua::EntryGuards::ToSelf(L, "Entity"));
        tolua_Error error;
        // tolua_error raises a Lua error and does not return, so self is non-null past this line.
        if (!self) tolua_error(L, selferror, nullptr);
        if (!VeltraneLua::EntryGuards::IsObjectArgument(L, 2, type, 0, &error))
            tolua_error(L, "#vinvalid type in variable assignment.", &error);
        *value = tolua_tousertype(L, 2, 0);
        return self;
    }
}

int tolua_set_Entity_parent_ptr(lua_State* L)
{
    void* value = nullptr;
    Entity* const self = Assigned(L, "invalid 'self' in accessing variable 'parent'", "Entity", &value);
    // A nil value reaches SetParent as a null pointer.
    self->SetParent(static_cast<Entity*>(value), true);
    return 0;
}

int tolua_set_Entity_world_ptr(lua_State* L)
{
    void* value = nullptr;
    Entity* const self = Assigned(L, "invalid 'self' in accessing variable 'world'", "World", &value);
    // Assigning the current world is a no-op; anything else, nil included unless the entity has no
    // world, gets the type error.
    if (static_cast<Veltrane::World*>(value) != self->world)
    {
        tolua_Error error;
        // The record is filled by hand so the message names argument 2 as wanting a World, like a
        // failed type check.
        error.index = 2;
        error.array = 0;
        error.type = "World";
        tolua_error(L, "#vinvalid type in variable assignment.", &error);
    }
    return 0;
}
