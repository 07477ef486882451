#include "Physics/Bullet/BulletContacts.h"

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <iterator>

#include "Physics/Bullet/BulletBody.h"
#include "Physics/Bullet/BulletDispatcher.h"
#include "Physics/Bullet/BulletEdges.h"
#include "Physics/Bullet/BulletFaces.h"
#include "Physics/Bullet/BulletGeometry.h"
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

        // The kinds of collision that are round all over, spheres and ellipsoids (see
        // BulletEllipsoid): they touch anything at one point.
        const int BallKinds[] = {SPHERE_SHAPE_PROXYTYPE, CUSTOM_CONVEX_SHAPE_TYPE};

        bool Ball(const btCollisionShape* shape)
        {
            return std::find(std::begin(BallKinds), std::end(BallKinds), shape->getShapeType()) != std::end(BallKinds);
        }

        // How far a swept body goes into what it meets.
        const btScalar Into = 0.02f;

        // The normal of a box's face nearest the direction, in world space, and the axis
        // of the box it lies on.
        btVector3 BoxFace(const btMatrix3x3& basis, const btVector3& direction, int& axis)
        {
            const btVector3 local = direction * basis;
            axis = local.closestAxis();
            return basis.getColumn(axis) * (local[axis] < 0 ? -1 : 1);
        }

        // How near a contact's normal must be to a face's to be that face's contact.
        const btScalar Flat = 0.9999f;

        // A ball rolling or sliding over a floor of boxes laid side by side meets the
        // next box's rim a little ahead of it, at the height it rolls on, with a normal
        // leaning back against its move: at speed the ball leaps. A ball touching a static
        // box off its faces, at an edge or a corner, that reaches no lower than the face
        // nearest the contact lies on a neighbour in that face's plane, which holds it;
        // past a box's real edge it sinks below the plane and the edge holds it.
        void DropRims(btPersistentManifold* manifold)
        {
            const btCollisionObject* ball = manifold->getBody0();
            const btCollisionObject* box = manifold->getBody1();
            // Bullet's normal points from the second body to the first.
            btScalar outward = 1;
            if (!Ball(ball->getCollisionShape()))
            {
                std::swap(ball, box);
                outward = -1;
            }
            if (!Ball(ball->getCollisionShape()) || box->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE ||
                !box->isStaticOrKinematicObject())
                return;
            const btVector3 half = static_cast<const btBoxShape*>(box->getCollisionShape())->getHalfExtentsWithMargin();
            const btTransform& place = box->getWorldTransform();
            const btConvexShape* const round = static_cast<const btConvexShape*>(ball->getCollisionShape());
            const btTransform& at = ball->getWorldTransform();
            for (int n = manifold->getNumContacts() - 1; n >= 0; --n)
            {
                const btVector3 normal = manifold->getContactPoint(n).m_normalWorldOnB * outward;
                int axis;
                const btVector3 face = BoxFace(place.getBasis(), normal, axis);
                if (face.dot(normal) > Flat) continue;
                const btVector3 lowest = at * round->localGetSupportingVertex(-face * at.getBasis());
                if (face.dot(lowest - place.getOrigin()) - half[axis] > -BulletFaces::Sag)
                    manifold->removeContactPoint(n);
            }
        }

        // The face of what a sweep hit that the hit is on, nearest the normal it
        // reported: a box's (a compound's child too), or a mesh triangle's. A cast that
        // starts on a face reports a normal tilted a little, the more the larger the box.
        btVector3 HitFace(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info,
                          const btVector3& normal)
        {
            const btCollisionShape* shape = object->getCollisionShape();
            btMatrix3x3 basis = object->getWorldTransform().getBasis();
            // Bullet names the child of a compound, but only the innermost one's.
            if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE && info && info->m_shapePart == -1)
            {
                const btCompoundShape* const compound = static_cast<const btCompoundShape*>(shape);
                const int child = info->m_triangleIndex;
                if (child < 0 || child >= compound->getNumChildShapes()) return normal;
                for (int n = 0; n < compound->getNumChildShapes(); ++n)
                    if (compound->getChildShape(n)->isCompound()) return normal;
                shape = compound->getChildShape(child);
                basis *= compound->getChildTransform(child).getBasis();
            }
            if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return BulletGeometry::FaceNormal(object, info, normal);
            int axis;
            return BoxFace(basis, normal, axis);
        }

        // The static bodies a moving body stops at, found along its move: the closest
        // fraction is how much of the move it makes.
        class StaticStop : public btCollisionWorld::ConvexResultCallback
        {
        public:
            const btVector3 motion;
            // Where the part being swept starts.
            btVector3 start = btVector3(0, 0, 0);
            // The face of the stop, and how much of the move the body makes before it
            // touches that face.
            btVector3 face = btVector3(0, 0, 0);
            btScalar touch = 1;

            StaticStop(const btRigidBody& rigid, const btVector3& motion, const btScalar into)
                : motion(motion), rigid(rigid), into(into)
            {
            }

            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                const btCollisionObject* const object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return object != &rigid && object->isStaticOrKinematicObject() && BulletContacts::Solid(&rigid, object);
            }

            // A body slides along and leaves what it touches: only a move farther into a
            // face than a stop would take it stops it, as far into the face wherever it
            // meets it. The face is the hit's own: a body sliding along a floor of
            // triangles meets the next one's edge with a normal against its move. Bullet
            // asks only for hits before the returned fraction.
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, const bool inworld) override
            {
                const btCollisionObject* const object = result.m_hitCollisionObject;
                const btVector3 reported =
                    inworld ? result.m_hitNormalLocal : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
                btVector3 normal = HitFace(object, result.m_localShapeInfo, reported);
                // A triangle has two faces, and a thin body touching one edge-on may be
                // given the far one's normal: what stops the body faces where it comes from.
                if (normal.dot(start - result.m_hitPointLocal) < 0) normal = -normal;
                const btScalar deeper = -normal.dot(motion);
                if (deeper <= into) return m_closestHitFraction;
                const btScalar stop = result.m_hitFraction + into / deeper;
                if (stop >= m_closestHitFraction) return m_closestHitFraction;
                m_closestHitFraction = stop;
                face = normal;
                touch = result.m_hitFraction;
                return m_closestHitFraction;
            }

        private:
            const btRigidBody& rigid;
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
            to.setOrigin(from.getOrigin() + stop.motion);
            stop.start = from.getOrigin();
            world.convexSweepTest(static_cast<const btConvexShape*>(shape), from, to, stop);
        }

        // Bullet's continuous collision while it cuts a swept body's move short: at moving
        // bodies only, the sweep has cut it at static geometry already.
        class MovingOnly
        {
        public:
            explicit MovingOnly(btCollisionWorld& world)
                : dispatcher(*static_cast<BulletDispatcher*>(world.getDispatcher()))
            {
                dispatcher.movingonly = true;
            }
            ~MovingOnly() { dispatcher.movingonly = false; }

        private:
            BulletDispatcher& dispatcher;
        };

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
        for (int n = 0; n < manifolds.size(); ++n)
        {
            DropRims(manifolds[n]);
            RecordContacts(manifolds[n], false);
        }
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

    // Bullet's contacts with a mesh have the triangle second, and Bullet's triangles
    // meet bodies on either side. Bullet leaves the point on the body where it faced the
    // edge: a ball touches where its surface faces the new normal, at the distance of the
    // face's plane. A point ahead of a rolling ball goes down into the floor as the ball
    // turns, and throws it up. Cylinders and hulls meet triangles face to face, seams
    // and all (see BulletFaces): what Bullet's contacts they keep reach across an edge
    // as they are. A character's cylinder, pushed out by plain pairs, stays as it is too.
    bool BulletContacts::ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* first, int, int,
                                      const btCollisionObjectWrapper* second, const int part, const int index)
    {
        if (BulletFaces::Settles(first->getCollisionShape()->getShapeType())) return false;
        const btVector3 before = point.m_normalWorldOnB;
        const btVector3 face = point.m_positionWorldOnB;
        BulletEdges::Adjust(point, second, first, part, index,
                            BT_TRIANGLE_CONVEX_DOUBLE_SIDED | BT_TRIANGLE_CONCAVE_DOUBLE_SIDED);
        const btVector3& normal = point.m_normalWorldOnB;
        if (normal == before || !Ball(first->getCollisionShape())) return false;
        const btConvexShape* const ball = static_cast<const btConvexShape*>(first->getCollisionShape());
        const btTransform& at = first->getWorldTransform();
        point.m_positionWorldOnA = at * ball->localGetSupportingVertex(-normal * at.getBasis());
        point.m_distance1 = (point.m_positionWorldOnA - face).dot(normal);
        point.m_positionWorldOnB = point.m_positionWorldOnA - normal * point.m_distance1;
        point.m_localPointA = first->getCollisionObject()->getWorldTransform().invXform(point.m_positionWorldOnA);
        point.m_localPointB = second->getCollisionObject()->getWorldTransform().invXform(point.m_positionWorldOnB);
        return false;
    }

    btCollisionAlgorithmCreateFunc* BulletContacts::RegisterRound(btCollisionConfiguration& configuration,
                                                                  btCollisionDispatcher& dispatcher)
    {
        btCollisionAlgorithmCreateFunc* const convex =
            configuration.getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE);
        // Bullet's own, with the same penetration solver; it makes no turned copies.
        btConvexPenetrationDepthSolver* const solver = static_cast<btConvexConvexAlgorithm::CreateFunc*>(convex)->m_pdSolver;
        btCollisionAlgorithmCreateFunc* const single = new btConvexConvexAlgorithm::CreateFunc(solver);
        for (const int round : BallKinds)
        {
            for (int other = 0; other < CONCAVE_SHAPES_START_HERE; ++other)
            {
                if (configuration.getCollisionAlgorithmCreateFunc(round, other) == convex)
                    dispatcher.registerCollisionCreateFunc(round, other, single);
                if (configuration.getCollisionAlgorithmCreateFunc(other, round) == convex)
                    dispatcher.registerCollisionCreateFunc(other, round, single);
            }
        }
        return single;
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
            const btScalar reach = Move(*rigid, predicted);
            if (rigid->getCcdMotionThreshold() > 0)
            {
                // Bullet's continuous collision, within what the sweep left of the move.
                const MovingOnly moving(*this);
                integrateTransformsInternal(&rigid, 1, step * reach);
                continue;
            }
            if (reach < 1) rigid->predictIntegratedTransform(step * reach, predicted);
            rigid->proceedToTransform(predicted);
        }
    }

    BulletDynamicsWorld::Reach BulletDynamicsWorld::StaticReach(const btRigidBody& rigid,
                                                                const btTransform& predicted) const
    {
        Reach reach;
        const BulletBody* const body = BodyOf(static_cast<const btCollisionObject*>(&rigid));
        const btVector3 motion = predicted.getOrigin() - rigid.getWorldTransform().getOrigin();
        if (!body || body->sweepdistance < 0 || motion.length2() <= body->sweepdistance * body->sweepdistance)
            return reach;
        // A little into what it meets, a quarter of its thinnest part at most: a contact
        // just touching is not made by every pair of shapes (a sphere and a triangle), and
        // a body left there would stop short of it for ever.
        const btScalar into = std::min<btScalar>(body->thinnest / 2, Into);
        StaticStop stop(rigid, motion, into);
        SweepParts(*this, rigid.getCollisionShape(), rigid.getWorldTransform(), stop);
        reach.fraction = stop.m_closestHitFraction;
        reach.face = stop.face;
        reach.touching = stop.touch * motion.length() < into;
        return reach;
    }

    btScalar BulletDynamicsWorld::Move(btRigidBody& rigid, const btTransform& predicted) const
    {
        BulletBody* const body = BodyOf(static_cast<const btCollisionObject*>(&rigid));
        if (!body) return 1;
        const bool held = body->held;
        const Reach reach = StaticReach(rigid, predicted);
        body->held = reach.fraction < 1;
        // Held back by what it touched at the start, or again after a step in which the
        // contacts had their say: the body turns about what it touches, as a disc tipping
        // over about its rim on a floor, and the speed its middle has into the face is not
        // spent there. Kept, it would grow step by step until the body slams through.
        const btScalar going = rigid.getLinearVelocity().dot(reach.face);
        if (body->held && (held || reach.touching) && going < 0)
            rigid.setLinearVelocity(rigid.getLinearVelocity() - reach.face * going);
        return reach.fraction;
    }

    // Bullet's contacts ahead of a swept body, which stop it at whatever it would reach
    // in the step, moving or not, are contacts as any other: they grip as the pair does
    // and reach the scripts. One with static geometry holds only where the sweep of the
    // whole body stops it too: the sphere inside a body sliding along a floor of
    // triangles meets the next one's edge, and the contact would throw the body up.
    void BulletDynamicsWorld::createPredictiveContacts(const btScalar step)
    {
        btDiscreteDynamicsWorld::createPredictiveContacts(step);
        for (int n = 0; n < m_predictiveManifolds.size(); ++n)
        {
            btPersistentManifold* const manifold = m_predictiveManifolds[n];
            btRigidBody* const rigid = btRigidBody::upcast(const_cast<btCollisionObject*>(manifold->getBody0()));
            if (rigid && manifold->getBody1()->isStaticOrKinematicObject())
            {
                btTransform predicted;
                rigid->predictIntegratedTransform(step, predicted);
                if (StaticReach(*rigid, predicted).fraction == 1) manifold->clearManifold();
            }
            RecordContacts(manifold, true);
        }
    }
}
