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

        // How far a swept body goes into what it meets.
        const btScalar Into = 0.02f;

        // The static bodies a moving body stops at, found along its move.
        class StaticStop : public btCollisionWorld::ClosestConvexResultCallback
        {
        public:
            StaticStop(const btRigidBody& rigid, const btVector3& motion, const btScalar into)
                : ClosestConvexResultCallback(rigid.getWorldTransform().getOrigin(),
                                              rigid.getWorldTransform().getOrigin() + motion),
                  rigid(rigid), motion(motion), into(into)
            {
            }

            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                const btCollisionObject* const object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return object != &rigid && object->isStaticOrKinematicObject() && BulletContacts::Solid(&rigid, object);
            }

            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, const bool inworld) override
            {
                btVector3& normal = result.m_hitNormalLocal;
                if (!inworld) normal = result.m_hitCollisionObject->getWorldTransform().getBasis() * normal;
                // A triangle has two faces, and a thin body touching one edge-on may be
                // given the far one's normal: what stops the body faces where it comes from.
                if (normal.dot(m_convexFromWorld - result.m_hitPointLocal) < 0) normal = -normal;
                // A body slides along and leaves what it touches: only a move farther into
                // a face than a stop would take it stops it. The normal of a face it
                // touches is a little off, and a body sliding fast along a floor would
                // stop now and then.
                if (normal.dot(motion) >= -into) return 1;
                return ClosestConvexResultCallback::addSingleResult(result, true);
            }

        private:
            const btRigidBody& rigid;
            const btVector3 motion;
            const btScalar into;
        };

        // Every convex part of the collision at `from`, moved by `motion` without turning.
        void SweepParts(const btCollisionWorld& world, const btCollisionShape* shape, const btTransform& from,
                        StaticStop& stop)
        {
            if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE)
            {
                const btCompoundShape* const compound = static_cast<const btCompoundShape*>(shape);
                for (int n = 0; n < compound->getNumChildShapes() && stop.m_closestHitFraction > 0; ++n)
                    SweepParts(world, compound->getChildShape(n), from * compound->getChildTransform(n), stop);
                return;
            }
            if (!shape->isConvex()) return;
            btTransform to = from;
            to.setOrigin(from.getOrigin() + (stop.m_convexToWorld - stop.m_convexFromWorld));
            world.convexSweepTest(static_cast<const btConvexShape*>(shape), from, to, stop);
        }

        // Gives each point of the manifold the pair's restitution and friction, the
        // static one below the slip speed and the kinetic one above, and records it.
        // Bullet predicts a swept body's contacts without restitution, and places them
        // where the centre of the sphere inside the body would be: the record has the
        // point on the face.
        void RecordContacts(btPersistentManifold* manifold, const bool predicted)
        {
            BulletBody* const first = BodyOf(manifold->getBody0());
            BulletBody* const second = BodyOf(manifold->getBody1());
            const float restitution = predicted ? 0 : first->elasticity * second->elasticity;
            const btScalar inset = predicted ? manifold->getBody0()->getCcdSweptSphereRadius() : 0;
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
                const btVector3 position = point.getPositionWorldOnB() - normal * inset;
                const btVector3 outward = -normal;
                first->simulation->RecordCollision(first, second, position, outward, closing);
            }
        }
    }

    void BulletContacts::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info)
    {
        const btCollisionObject* const first = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const btCollisionObject* const second = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        const int response = Response(first, second);
        if (response == Collision::None) return;
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        if (!pair.m_algorithm) return;
        // Kept per stepping thread: a pair's manifolds are listed in every step.
        static thread_local btManifoldArray manifolds;
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        if (response == Collision::Trigger)
        {
            RecordTrigger(manifolds, BodyOf(first), BodyOf(second));
            return;
        }
        for (int n = 0; n < manifolds.size(); ++n) RecordContacts(manifolds[n], false);
    }

    int BulletContacts::Response(const btCollisionObject* first, const btCollisionObject* second)
    {
        const BulletBody* const b0 = BodyOf(first);
        const BulletBody* const b1 = BodyOf(second);
        if (!b0 || !b1 || b0->charactermode || b1->charactermode) return Collision::None;
        return b0->driver->GetCollisionResponse(b0->collisiontype, b1->collisiontype);
    }

    bool BulletContacts::Solid(const btCollisionObject* first, const btCollisionObject* second)
    {
        const int response = Response(first, second);
        return response != Collision::None && response != Collision::Trigger;
    }

    // Bullet's own integration, after the sweep: Bullet's continuous collision, which
    // only swept bodies have, takes only convex bodies, and only the sphere inside them.
    void BulletDynamicsWorld::integrateTransforms(const btScalar step)
    {
        for (int n = 0; n < m_nonStaticRigidBodies.size(); ++n)
        {
            btRigidBody* rigid = m_nonStaticRigidBodies[n];
            rigid->setHitFraction(1);
            if (!rigid->isActive() || rigid->isStaticOrKinematicObject()) continue;
            btTransform predicted;
            rigid->predictIntegratedTransform(step, predicted);
            const btScalar reach = StaticReach(*rigid, predicted);
            if (rigid->getCcdMotionThreshold() > 0)
            {
                // Bullet's continuous collision, within what the sweep left of the move.
                integrateTransformsInternal(&rigid, 1, step * reach);
                continue;
            }
            if (reach < 1) rigid->predictIntegratedTransform(step * reach, predicted);
            rigid->proceedToTransform(predicted);
        }
    }

    btScalar BulletDynamicsWorld::StaticReach(btRigidBody& rigid, const btTransform& predicted) const
    {
        BulletBody* const body = BodyOf(static_cast<const btCollisionObject*>(&rigid));
        if (!body) return 1;
        const bool held = body->held;
        body->held = false;
        const btVector3 motion = predicted.getOrigin() - rigid.getWorldTransform().getOrigin();
        if (body->sweepdistance < 0 || motion.length2() <= body->sweepdistance * body->sweepdistance) return 1;
        // A little into what it meets, a quarter of its thinnest part at most: a contact
        // just touching is not made by every pair of shapes (a sphere and a triangle), and
        // a body left there would stop short of it for ever.
        const btScalar into = std::min<btScalar>(body->thinnest / 2, Into);
        StaticStop stop(rigid, motion, into);
        SweepParts(*this, rigid.getCollisionShape(), rigid.getWorldTransform(), stop);
        if (!stop.hasHit()) return 1;
        const btScalar length = motion.length();
        // Held back by what it touched at the start, or again after a step in which the
        // contacts had their say: the body turns about what it touches, as a disc tipping
        // over about its rim on a floor, and the speed its middle has into the face is not
        // spent there. Kept, it would grow step by step until the body slams through.
        const btScalar going = rigid.getLinearVelocity().dot(stop.m_hitNormalWorld);
        if ((held || stop.m_closestHitFraction * length < into) && going < 0)
            rigid.setLinearVelocity(rigid.getLinearVelocity() - stop.m_hitNormalWorld * going);
        const btScalar reach = stop.m_closestHitFraction + into / length;
        body->held = reach < 1;
        return std::min<btScalar>(reach, 1);
    }

    // Bullet's contacts ahead of a swept body, which stop it at whatever it would reach
    // in the step, moving or not, are contacts as any other: they grip as the pair does
    // and reach the scripts.
    void BulletDynamicsWorld::createPredictiveContacts(const btScalar step)
    {
        btDiscreteDynamicsWorld::createPredictiveContacts(step);
        for (int n = 0; n < m_predictiveManifolds.size(); ++n) RecordContacts(m_predictiveManifolds[n], true);
    }
}
