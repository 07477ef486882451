#include "Physics/Body.h"

#include "Foundation/Debug.h"
#include "Physics/Shape.h"
#include "World/World.h"

namespace Veltrane
{
    Body::Body()
    {
        world = World::GetCurrent();
        if (!world) Debug::Error("No current world.");
        worldlink = world->bodies.insert(world->bodies.begin(), this);
        simulation = world->simulation;
    }

    Body::~Body()
    {
        LeaveWorld();
        if (shape) shape->ReleaseHold();
        shape = nullptr;
    }

    bool Body::GetGravityMode() { return gravitymode; }

    void Body::Free()
    {
        LeaveWorld();
        entity = nullptr;
    }

    void Body::LeaveWorld()
    {
        if (world) world->bodies.erase(worldlink);
        world = nullptr;
    }
}
