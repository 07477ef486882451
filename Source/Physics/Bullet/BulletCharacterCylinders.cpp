#include "Physics/Bullet/BulletCharacterCylinders.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>

#include "Entities/Entity.h"
#include "Physics/Bullet/BulletBody.h"
#include "Physics/Bullet/BulletCharacterController.h"
#include "Physics/Bullet/BulletConvert.h"
#include "Physics/Bullet/BulletSweep.h"
#include "Physics/Collision.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/Simulation.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        // How far from the character a body that touched it is left: the character's own
        // step finds nothing of it there to push out.
        const btScalar Gap = 0.005f;

        const BulletBody* BodyOf(const btRigidBody& rigid) { return static_cast<const BulletBody*>(rigid.getUserPointer()); }

        // A face below the character, more down than sideways.
        bool Underfoot(const btVector3& normal)
        {
            return normal.y() < 0 && normal.y() * normal.y() > normal.x() * normal.x() + normal.z() * normal.z();
        }
    }

    void BulletCharacterCylinders::Take(World& world, const bool swept)
    {
        cylinders.clear();
        blows.clear();
        if (!swept) return;
        for (CharacterController* const controller : world.charactercontrollers)
        {
            Entity* const entity = controller->entity;
            if (!entity || !entity->body || entity->physicsmode != Entity::CharacterPhysics) continue;
            const BulletCharacterController* const character = static_cast<BulletCharacterController*>(controller);
            const Vec3 half = character->HalfExtents();
            const Vec3 feet = controller->GetPosition();
            cylinders.push_back({entity->body, BulletConvert::Vector(feet + Vec3(0, half.y, 0)),
                                 BulletConvert::Vector(half), BulletConvert::Vector(character->Stride()),
                                 entity->GetMass(), entity->GetCollisionType(),
                                 static_cast<BulletBody*>(entity->body)->elasticity});
        }
    }

    BulletCharacterCylinders::Meeting BulletCharacterCylinders::Meet(const btRigidBody& rigid, const btScalar step,
                                                                     const btScalar within) const
    {
        Meeting meeting;
        const BulletBody* const body = BodyOf(rigid);
        // Swept as it stood at the push: scripts may change the mode while the step runs.
        if (cylinders.empty() || !body || body->sweepdistance != 0) return meeting;
        const btTransform& from = rigid.getWorldTransform();
        const btVector3 motion = rigid.getLinearVelocity() * step;
        btVector3 low, high;
        rigid.getCollisionShape()->getAabb(from, low, high);
        meeting.fraction = within;
        for (int n = 0; n < static_cast<int>(cylinders.size()); ++n)
        {
            const Cylinder& c = cylinders[n];
            const int response = body->driver->GetCollisionResponse(body->collisiontype, c.collisiontype);
            if (response == Collision::None || response == Collision::Trigger) continue;
            // The move as seen from the character.
            const btVector3 relative = motion - c.velocity * step;
            btVector3 sweptlow = low, swepthigh = high;
            sweptlow.setMin(low + relative);
            swepthigh.setMax(high + relative);
            if (!TestAabbAgainstAabb2(sweptlow, swepthigh, c.centre - c.half, c.centre + c.half)) continue;
            const btCylinderShape cylinder(c.half);
            const btTransform place(from.getBasis(), from.getOrigin() - c.centre);
            const BulletSweep::Hit hit =
                BulletSweep::Touch(rigid.getCollisionShape(), place, &cylinder, BulletConvert::Vector(relative));
            if (!hit.found || hit.fraction >= meeting.fraction) continue;
            btVector3 normal = BulletConvert::Vector(hit.normal);
            if (normal.dot(relative) > 0) normal = -normal;
            // Only a body going into the character: one it walks into, it shoves in its step.
            if (Underfoot(normal) || rigid.getLinearVelocity().dot(normal) >= 0) continue;
            meeting.index = n;
            meeting.fraction = hit.fraction;
            meeting.normal = normal;
            meeting.point = c.centre + BulletConvert::Vector(hit.point) + c.velocity * (step * hit.fraction);
        }
        return meeting;
    }

    void BulletCharacterCylinders::Bounce(btRigidBody& rigid, const Meeting& meeting, const btScalar step)
    {
        const Cylinder& c = cylinders[meeting.index];
        BulletBody* const body = static_cast<BulletBody*>(rigid.getUserPointer());
        const btVector3& normal = meeting.normal;
        const btVector3 velocity = rigid.getLinearVelocity();
        const btScalar closing = std::max<btScalar>(0, (c.velocity - velocity).dot(normal));
        // The body bounces off the character as off a wall going the character's way: the
        // character's hold on the ground takes what a push leaves of the body's speed, and
        // a body that went on after the character would only meet it again.
        const btScalar change = (1 + body->elasticity * c.elasticity) * closing;
        rigid.setLinearVelocity(velocity + normal * change);
        // The character takes the push a free body of its mass would: a light body hardly
        // moves a heavy character. One without mass stands.
        const btScalar mass = 1 / rigid.getInvMass();
        const btScalar share = c.mass > 0 ? c.mass / (mass + c.mass) : 0;
        // Left where it touched as the character stands at the step's end: one walking into
        // it carries it along for the rest of the step.
        const btScalar carried = std::max<btScalar>(0, c.velocity.dot(normal)) * step * (1 - meeting.fraction);
        btTransform at = rigid.getWorldTransform();
        at.setOrigin(at.getOrigin() + normal * (carried + Gap));
        rigid.proceedToTransform(at);
        // Nothing of Bullet's holds it up there: asleep on a character's head, it would hang
        // in the air once the character walked away.
        rigid.setDeactivationTime(0);
        body->simulation->RecordCollision(body, c.body, BulletConvert::Vector(meeting.point),
                                          BulletConvert::Vector(-normal), closing);
        if (share > 0) blows.push_back({meeting.index, -normal * (change * mass * share)});
    }

    void BulletCharacterCylinders::Pass()
    {
        for (const Blow& blow : blows)
        {
            Entity* const entity = cylinders[blow.index].body->entity;
            if (!entity || entity->Released() || entity->physicsmode != Entity::CharacterPhysics ||
                !entity->charactercontroller)
                continue;
            entity->charactercontroller->AddForce(BulletConvert::Vector(blow.impulse));
        }
        blows.clear();
    }
}
