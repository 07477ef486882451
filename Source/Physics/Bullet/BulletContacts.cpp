#include "Physics/Bullet/BulletContacts.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "Physics/Bullet/BulletBody.h"
#include "Physics/Bullet/BulletSimulation.h"
#include "Physics/Collision.h"
#include "Physics/PhysicsDriver.h"

namespace Veltrane
{
    constexpr float BulletContacts::SlipSpeed;

    namespace
    {
        BulletBody* BodyOf(const void* object)
        {
            return static_cast<BulletBody*>(static_cast<const btCollisionObject*>(object)->getUserPointer());
        }

        btVector3 VelocityAt(const btCollisionObject* object, const btVector3& point)
        {
            const btRigidBody* const rigid = btRigidBody::upcast(object);
            if (!rigid) return btVector3(0, 0, 0);
            return rigid->getVelocityInLocalPoint(point - rigid->getCenterOfMassPosition());
        }

        // Any touching point makes one record of zeros for the pair; the manifolds are
        // emptied so that the solver gives the pair no contact.
        void RecordTrigger(btManifoldArray& manifolds, BulletBody* b0, BulletBody* b1)
        {
            bool touching = false;
            for (int m = 0; m < manifolds.size(); ++m)
            {
                for (int n = 0; n < manifolds[m]->getNumContacts(); ++n)
                    touching = touching || manifolds[m]->getContactPoint(n).getDistance() <= 0;
                manifolds[m]->clearManifold();
            }
            if (!touching) return;
            BulletSimulation* const simulation = static_cast<BulletSimulation*>(b0->simulation);
            static const float zero[3] = {0, 0, 0};
            simulation->RecordCollision(b0, b1, zero, zero, 0);
            b0->triggertouched = b1->triggertouched = true;
            simulation->triggertouched = true;
        }

        void RecordContacts(btPersistentManifold* manifold)
        {
            BulletBody* const first = BodyOf(manifold->getBody0());
            BulletBody* const second = BodyOf(manifold->getBody1());
            const float restitution = first->elasticity * second->elasticity;
            const float grip = std::min(first->staticfriction, second->staticfriction);
            const float slide = std::min(first->kineticfriction, second->kineticfriction);
            for (int n = 0; n < manifold->getNumContacts(); ++n)
            {
                btManifoldPoint& point = manifold->getContactPoint(n);
                const btVector3& normal = point.m_normalWorldOnB;
                const btVector3 relative = VelocityAt(manifold->getBody0(), point.getPositionWorldOnA()) -
                                           VelocityAt(manifold->getBody1(), point.getPositionWorldOnB());
                const float closing = -relative.dot(normal);
                const float slip = (relative - normal * relative.dot(normal)).length();
                point.m_combinedRestitution = restitution;
                point.m_combinedFriction = slip < BulletContacts::SlipSpeed ? grip : slide;
                const btVector3 outward = -normal;
                first->simulation->RecordCollision(first, second, point.getPositionWorldOnB(), outward, closing);
            }
        }
    }

    void BulletContacts::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info)
    {
        BulletBody* const b0 = BodyOf(pair.m_pProxy0->m_clientObject);
        BulletBody* const b1 = BodyOf(pair.m_pProxy1->m_clientObject);
        if (!b0 || !b1 || b0->charactermode || b1->charactermode) return;
        const int response = b0->driver->GetCollisionResponse(b0->collisiontype, b1->collisiontype);
        if (response == Collision::None) return;
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        if (!pair.m_algorithm) return;
        // Kept per stepping thread: a pair's manifolds are listed in every step.
        static thread_local btManifoldArray manifolds;
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        if (response == Collision::Trigger)
        {
            RecordTrigger(manifolds, b0, b1);
            return;
        }
        for (int n = 0; n < manifolds.size(); ++n) RecordContacts(manifolds[n]);
    }
}
