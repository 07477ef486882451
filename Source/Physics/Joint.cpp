/*
 * Joins the bodies of two entities with hinge, ball, slider or fixed joints. Each public builder
 * goes through Make, which checks both entities with CanJoin, asks the current physics driver for
 * a joint, links it into both entities' joint lists and tells both bodies; the overloads with
 * limits then pass the result through WithLimits. A joint sits in its world's joint list from
 * construction, and the destructor and LeaveWorld take it out. Forget clears an entity pointer so
 * the destructor leaves that entity's list alone.
 */
#include "Physics/Joint.h"

#include <algorithm>

#include "Physics/Body.h"
#include "Physics/PhysicsDriver.h"
#include "World/World.h"

namespace Veltrane
{
    // The out-of-class definition is needed because std::max takes its arguments by reference,
    // which odr-uses the constant, and before C++17 that requires a definition.
    constexpr float Joint::SmallestBallLimit;

    Joint::Joint()
    {
        classid = JointClass;
        // The stored iterator lets a later removal erase the joint from the world's list without
        // searching it.
        if (world) worldjointlink = world->joints.insert(world->joints.begin(), this);
    }

    Joint::~Joint()
    {
        if (world) world->joints.erase(worldjointlink);
        // Each entity still linked loses its entry here, which is why Forget must null the pointer
        // of an entity whose list is already gone.
        if (childentity) childentity->joints.erase(childlink);
        if (parententity) parententity->joints.erase(parentlink);
        childentity = parententity = nullptr;
    }

    void Joint::LeaveWorld()
    {
        if (world) world->joints.erase(worldjointlink);
        Entity::LeaveWorld();
    }

    void Joint::Forget(Entity* entity)
    {
        if (childentity == entity) childentity = nullptr;
        if (parententity == entity) parententity = nullptr;
    }

    bool Joint::CanJoin(Entity* child, Entity* parent)
    {
        World* const world = World::GetCurrent();
        for (Entity* const entity : {child, parent})
        {
            // A missing entity, one without a body, or one outside the current world refuses the
            // joint, and so does joining an entity to itself.
            if (!entity || !entity->body || entity->world != world) return false;
        }
        return child != parent;
    }

    Joint* Joint::Make(const int kind, const Vec3& pivot, const Vec3& pin, Entity* child, Entity* parent)
    {
        PhysicsDriver* const driver = PhysicsDriver::GetCurrent();
        if (!driver || !CanJoin(child, parent)) return nullptr;
        Joint* const joint = driver->CreateJoint();
        if (!joint) return nullptr;
        joint->pivot = pivot;
        // Only hinges and sliders use an axis, so only their pin is normalised; ball and fixed
        // joints are given a zero pin.
        if (kind == HINGE || kind == SLIDER) joint->pin = pin.Normalize();
        joint->childentity = child;
        joint->parententity = parent;
        joint->kind = kind;
        joint->childlink = child->joints.insert(child->joints.begin(), joint);
        joint->parentlink = parent->joints.insert(parent->joints.begin(), joint);
        joint->NotifyBodies();
        return joint;
    }

    Joint* Joint::WithLimits(Joint* joint, const float first, const float second, const bool notify)
    {
        // A failed build arrives as null and is passed on as null, so the overloads with limits
        // need no check of their own.
        if (!joint) return nullptr;
        joint->SetLimits(first, second);
        if (notify) joint->NotifyBodies();
        return joint;
    }

    // Both entities get library bodies even without mass.
    void Joint::NotifyBodies()
    {
        childentity->body->UpdateJointState();
        parententity->body->UpdateJointState();
    }

    Joint* Joint::Hinge(const float x, const float y, const float z, const float px, const float py, const float pz,
                        Entity* child, Entity* parent)
    {
        return Make(HINGE, Vec3(x, y, z), Vec3(px, py, pz), child, parent);
    }

    Joint* Joint::Hinge(const float x, const float y, const float z, const float px, const float py, const float pz,
                        Entity* child, Entity* parent, const float first, const float second)
    {
        return WithLimits(Hinge(x, y, z, px, py, pz, child, parent), first, second, true);
    }

    Joint* Joint::Ball(const float x, const float y, const float z, Entity* child, Entity* parent)
    {
        return Make(BALL, Vec3(x, y, z), Vec3(), child, parent);
    }

    Joint* Joint::Ball(const float x, const float y, const float z, Entity* child, Entity* parent, const float cone)
    {
        // A cone of zero or below is raised to SmallestBallLimit, and the second limit is passed
        // as 0.
        return WithLimits(Ball(x, y, z, child, parent), std::max(cone, SmallestBallLimit), 0, true);
    }

    Joint* Joint::Ball(const float x, const float y, const float z, Entity* child, Entity* parent, const float cone,
                       const float twist)
    {
        return WithLimits(Ball(x, y, z, child, parent), std::max(cone, SmallestBallLimit),
                          std::max(twist, SmallestBallLimit), true);
    }

    Joint* Joint::Slider(const float x, const float y, const float z, const float px, const float py,
                         const float pz, Entity* child, Entity* parent)
    {
        return Make(SLIDER, Vec3(x, y, z), Vec3(px, py, pz), child, parent);
    }

    Joint* Joint::Slider(const float x, const float y, const float z, const float px, const float py,
                         const float pz, Entity* child, Entity* parent, const float first, const float second)
    {
        // With notify false, the bodies hear only the notification Make already gave.
        return WithLimits(Slider(x, y, z, px, py, pz, child, parent), first, second, false);
    }

    Joint* Joint::Fixed(const float x, const float y, const float z, Entity* child, Entity* parent)
    {
        return Make(FIXED, Vec3(x, y, z), Vec3(), child, parent);
    }

    Vec2 Joint::GetLimits() { return limits; }

    std::string Joint::GetClassName() { return "Joint"; }

    // Joints are never copied or instanced: both calls return null.
    Entity* Joint::Copy(const bool) { return nullptr; }

    Entity* Joint::Instance(const bool) { return nullptr; }
}
