/*
 * Builds and keeps the Bullet constraint behind a joint. A new joint, or one whose limits change,
 * puts itself at the front of its simulation's jointupdates list. Update runs for each queued
 * joint: on its first call it makes the constraint from the bodies' current world poses and adds
 * it to the dynamics world, then it applies the limits and wakes both bodies. Leaving the world or
 * being destroyed unhooks the joint and hands the constraint to deadconstraints, while
 * DropConstraint removes and deletes it at once so the next Update rebuilds it. Lever reads the
 * constraint's frames back to measure a body's distance from what it turns about.
 */
#include "Physics/Bullet/BulletJoint.h"

#include <btBulletDynamicsCommon.h>

#include "Foundation/Debug.h"
#include "Math/Math.h"
#include "Physics/Bullet/BulletBody.h"
#include "Physics/Bullet/BulletConvert.h"
#include "Physics/Bullet/BulletSimulation.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        // A frame at the origin whose axis `along` (0 x, 2 z) points along the direction.
        btTransform Frame(const Vec3& origin, const Vec3& direction, const int along)
        {
            btVector3 n = BulletConvert::Vector(direction);
            // A near-zero direction falls back to +x, so normalize never divides by zero.
            if (n.length2() < SIMD_EPSILON) n = btVector3(1, 0, 0);
            n.normalize();
            btVector3 p, q;
            // btPlaneSpace1 fills p and q with unit vectors perpendicular to n and to each other,
            // completing a basis around it.
            btPlaneSpace1(n, p, q);
            // Columns (n, p, q) and (p, q, n) are both right-handed.
            const btVector3 x = along == 0 ? n : p, y = along == 0 ? p : q, z = along == 0 ? q : n;
            // btMatrix3x3 takes its values row by row, so listing x, y and z by component makes
            // them the basis columns: with along 2 the frame's z axis is the direction.
            const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
            return btTransform(basis, BulletConvert::Vector(origin));
        }

        // Where a world frame sits in a body's own frame.
        btTransform InBody(const btRigidBody& body, const btTransform& frame)
        {
            // The body's world transform, inverted, times the world frame; the constraint keeps
            // this local frame, so the joint holds the bodies as they stand when it is made.
            return body.getWorldTransform().inverse() * frame;
        }

        btRigidBody* RigidOf(Entity* entity)
        {
            // Null for a missing entity or one without a body; otherwise the Bullet rigid body
            // behind it, which can itself be null.
            return entity && entity->body ? static_cast<BulletBody*>(entity->body)->rigid : nullptr;
        }

        // 0 or no limit at all is no limit for a ball.
        btScalar BallSpan(const bool enabled, const float degrees)
        {
            // BT_LARGE_FLOAT makes the cone-twist span wider than any angle, so the ball turns
            // freely; enabled with 45 degrees it gives about 0.785 rad.
            return enabled && degrees != 0 ? Math::Radians(degrees) : BT_LARGE_FLOAT;
        }
    }

    BulletJoint::BulletJoint()
    {
        // Without a world there is no simulation, and AddToUpdateList then returns without
        // queueing.
        if (world) simulation = static_cast<BulletSimulation*>(world->simulation);
        AddToUpdateList();
    }

    BulletJoint::~BulletJoint() { LeaveSimulation(); }

    // The world is going while the joint is held: its simulation deletes the constraint.
    void BulletJoint::LeaveWorld()
    {
        // Unhooking runs first, while the simulation pointer is still set.
        LeaveSimulation();
        Joint::LeaveWorld();
    }

    void BulletJoint::LeaveSimulation()
    {
        // Null once the joint has left, so a second call (LeaveWorld, then the destructor) does
        // nothing.
        if (!simulation) return;
        // The stored iterator is only valid while inupdatelist is true; erasing through it needs
        // no search.
        if (inupdatelist) simulation->jointupdates.erase(updatelink);
        inupdatelist = false;
        if (constraint)
        {
            // The constraint stops pointing back at this joint, which can be gone before the
            // simulation deletes it.
            constraint->setUserConstraintPtr(nullptr);
            simulation->deadconstraints.push_back(constraint);
        }
        constraint = nullptr;
        simulation = nullptr;
    }

    void BulletJoint::SetLimits(const float first, const float second)
    {
        // Stored only; the constraint gets them at the next Update through ApplyLimits.
        limits = Vec2(first, second);
        limitsenabled = true;
        AddToUpdateList();
    }

    void BulletJoint::AddToUpdateList()
    {
        // A queued joint is not inserted twice; the flag and iterator let LeaveSimulation erase
        // the one entry.
        if (inupdatelist || !simulation) return;
        inupdatelist = true;
        updatelink = simulation->jointupdates.insert(simulation->jointupdates.begin(), this);
    }

    void BulletJoint::Update()
    {
        // Only the flag is cleared; the list entry itself is not erased here.
        inupdatelist = false;
        Debug::Assert(childentity && childentity->body, "Joint error");
        Debug::Assert(parententity && parententity->body, "Joint error");
        btRigidBody* const child = RigidOf(childentity);
        Debug::Assert(child != nullptr, "Joint error");
        btRigidBody* const parent = RigidOf(parententity);
        Debug::Assert(parent != nullptr, "Joint error");
        // Only the first Update, or the first after DropConstraint, builds; later ones reapply
        // limits and wake.
        if (!constraint)
        {
            constraint = MakeConstraint(*child, *parent);
            // Kinds without a builder leave constraint null; returning here skips ApplyLimits and
            // Wake, which use it.
            if (!constraint) return;
            constraint->setUserConstraintPtr(this);
            if (kind == BALL || kind == FIXED) constraint->setOverrideNumSolverIterations(BallPasses);
            if (kind == HINGE) constraint->setOverrideNumSolverIterations(HingePasses);
            // The two bodies pass through each other.
            simulation->dynamics->addConstraint(constraint, true);
        }
        ApplyLimits();
        Wake();
    }

    btTypedConstraint* BulletJoint::MakeConstraint(btRigidBody& child, btRigidBody& parent)
    {
        // Only the ball uses these: its frame's x axis runs from the parent's position to the
        // child's.
        const Vec3 childposition = childentity->GetPosition(true);
        const Vec3 parentposition = parententity->GetPosition(true);
        switch (kind)
        {
            case HINGE:
            {
                // Angle 0 now, positive as the child turns right-handed about the pin.
                const btTransform frame = Frame(pivot, pin, 2);
                return new btHingeConstraint(child, parent, InBody(child, frame), InBody(parent, frame));
            }
            case BALL:
            {
                const Vec3 direction = (childposition - parentposition).Normalize();
                // The pin is replaced by that direction, turned into the parent entity's space.
                pin = TFormNormal(direction.x, direction.y, direction.z, nullptr, parententity);
                const btTransform frame = Frame(pivot, direction, 0);
                return new btConeTwistConstraint(child, parent, InBody(child, frame), InBody(parent, frame));
            }
            case SLIDER:
            {
                // Travel is the child's move along the pin since now.
                const btTransform frame = Frame(pivot, pin, 0);
                // Here the parent is body A, unlike the other kinds, and the final true makes
                // frame A the linear reference.
                return new btSliderConstraint(parent, child, InBody(parent, frame), InBody(child, frame), true);
            }
            case FIXED:
            {
                // An identity basis: each body takes the frame in its own space, so both keep
                // their present turn relative to each other.
                const btTransform frame(btMatrix3x3::getIdentity(), BulletConvert::Vector(pivot));
                return new btFixedConstraint(child, parent, InBody(child, frame), InBody(parent, frame));
            }
            default:
                return nullptr;
        }
    }

    void BulletJoint::ApplyLimits()
    {
        switch (kind)
        {
            case HINGE:
            {
                auto* const hinge = static_cast<btHingeConstraint*>(constraint);
                // A lower limit above the upper one leaves the hinge free.
                if (limitsenabled)
                    hinge->setLimit(Math::Radians(limits.x), Math::Radians(limits.y));
                else
                    hinge->setLimit(1, -1);
                break;
            }
            case BALL:
            {
                // The first value bounds both swing spans, the second the twist: limits (30, 0)
                // enabled give a 30 degree cone with free twist.
                const btScalar swing = BallSpan(limitsenabled, limits.x);
                static_cast<btConeTwistConstraint*>(constraint)->setLimit(swing, swing,
                                                                          BallSpan(limitsenabled, limits.y));
                break;
            }
            case SLIDER:
            {
                auto* const slider = static_cast<btSliderConstraint*>(constraint);
                // Disabled, a lower limit of 1 above an upper one of -1 leaves the slider free
                // along its axis.
                slider->setLowerLinLimit(limitsenabled ? limits.x : 1);
                slider->setUpperLinLimit(limitsenabled ? limits.y : -1);
                break;
            }
            default:
                break;
        }
    }

    // Bullet leaves a sleeping body hanging where its constraint was.
    void BulletJoint::Wake()
    {
        constraint->getRigidBodyA().activate();
        constraint->getRigidBodyB().activate();
    }

    void BulletJoint::DropConstraint()
    {
        if (!constraint) return;
        // Both bodies are woken before removal so neither stays asleep where the constraint held
        // it.
        Wake();
        simulation->dynamics->removeConstraint(constraint);
        // Deleted at once rather than queued in deadconstraints, and the joint stays in its
        // simulation and its update list.
        delete constraint;
        constraint = nullptr;
    }

    float BulletJoint::Lever(const btRigidBody& body) const
    {
        if (!constraint) return -1;
        // The body is matched with body A by address; any other body reads B's frame.
        const bool first = &constraint->getRigidBodyA() == &body;
        switch (kind)
        {
            case HINGE:
            {
                const auto* const hinge = static_cast<const btHingeConstraint*>(constraint);
                const btTransform& frame = first ? hinge->getAFrame() : hinge->getBFrame();
                const btVector3 pin = frame.getBasis().getColumn(2);
                // Taking away the origin's part along the pin leaves the centre's distance to the
                // pin line: origin (3, 0, 4) with pin (0, 0, 1) gives 3.
                return (frame.getOrigin() - pin * frame.getOrigin().dot(pin)).length();
            }
            case BALL:
            {
                const auto* const ball = static_cast<const btConeTwistConstraint*>(constraint);
                // The frame origin is the ball's point in body space, so its length is the
                // centre's distance to it.
                return (first ? ball->getAFrame() : ball->getBFrame()).getOrigin().length();
            }
            case FIXED:
                return 0;
            default:
                // A slider, and any kind without a builder, reports -1.
                return -1;
        }
    }
}
