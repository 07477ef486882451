/*
 * Registers a rigid body in the world that is current when it is made. The constructor adds it at
 * the front of that world's body list and keeps the iterator for LeaveWorld to erase. PullForce
 * and TurnSpin derive a force or spin from the newest pose.
 */
#include "Physics/Body.h"

#include "Foundation/Debug.h"
#include "Physics/Shape.h"
#include "Physics/Simulation.h"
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

    Vec3 Body::PullForce(const Vec3& target, const float gain)
    {
        Vec3 force = (target - matrix.GetTranslation()) * 60.0f;
        force -= GetVelocity();
        return force * gain;
    }

    Vec3 Body::TurnSpin(const Quat& target, const float strength) const
    {
        return target.GetAverageOmega(quaternion, static_cast<double>(Simulation::StepSeconds) / strength);
    }

    void Body::Free()
    {
        LeaveWorld();
        entity = nullptr;
    }

    void Body::LeaveWorld()
    {
        // Clearing world means a later call, such as the destructor after Free, erases nothing.
        if (world) world->bodies.erase(worldlink);
        world = nullptr;
    }
}
