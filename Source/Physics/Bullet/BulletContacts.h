#pragma once

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
struct btCollisionAlgorithmCreateFunc;
class btManifoldPoint;
struct btBroadphasePair;
struct btCollisionObjectWrapper;
struct btDispatcherInfo;

namespace Veltrane
{
    // Bullet's near callback: the response table decides whether a pair meets, triggers
    // are recorded without contact, and every contact point is recorded with the
    // pair's restitution and friction. A ball meets boxes and meshes as its shape is, a
    // box of triangles as the box: a sphere a box at the box's real edges, which Bullet
    // rounds by its margin, and a ball a mesh where the triangles touch it nearest.
    class BulletContacts
    {
    public:
        // Below this sliding speed a contact grips with the static friction.
        static constexpr float SlipSpeed = 0.1f;

        static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                 const btDispatcherInfo& info);
        // The response table's answer for two bodies' collision objects; none when either
        // is no body's or a character's.
        static int Response(const btCollisionObject* first, const btCollisionObject* second);
        // Whether that answer gives the pair contacts: neither none nor a trigger.
        static bool Solid(const btCollisionObject* first, const btCollisionObject* second);
        // Whether the collision is round all over, a sphere or an ellipsoid, and touches
        // anything at one point.
        static bool Ball(const btCollisionShape* shape);
        // Bullet's call for each contact made with a body whose flags ask for it, meshes'
        // bodies: a contact with a triangle takes the normal that the faces at its edges
        // allow (see BulletShape::PrepareEdges), on a flat floor the face's own. A body
        // sliding or rolling across a seam would meet the next triangle's edge with a
        // normal against its move, and leap. Balls' contacts are settled before they
        // reach the manifold.
        static bool ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* first, int firstpart,
                                 int firstindex, const btCollisionObjectWrapper* second, int part, int index);
        // Registers, for every pair of a round collision (a sphere or an ellipsoid) and a
        // convex one that meet by Bullet's convex pair algorithm, that algorithm without
        // the turned copies by which it gathers several contacts a step (see
        // BulletSimulation): a round body touches at one point, and a copy turned about
        // the point finds it beside the body, where it pushes the body around. Gives the
        // function the caller deletes after the dispatcher.
        static btCollisionAlgorithmCreateFunc* RegisterRound(btCollisionConfiguration& configuration,
                                                             btCollisionDispatcher& dispatcher);
    };

    // Bullet's world, whose step stops a moving body at the static geometry its move
    // would cross. Contacts are only made between bodies already near each other, so
    // a step longer than half a body's thinnest part could carry it through a floor's
    // face unseen, and a thin or fast body would fall through. A move longer than the
    // body's sweep distance is swept, convex part by convex part, and ends a little
    // into the first face of a static body that the response table lets it collide
    // with and that the move goes into; the next step's contact then stops or bounces
    // it. A body in swept collision mode has Bullet's continuous collision besides,
    // which stops it at moving bodies, and ahead of static geometry where the sweep
    // stops it too.
    class BulletDynamicsWorld : public btDiscreteDynamicsWorld
    {
    public:
        using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    protected:
        void saveKinematicState(btScalar step) override;
        void integrateTransforms(btScalar step) override;
        void createPredictiveContacts(btScalar step) override;
        void performDiscreteCollisionDetection() override;

    private:
        // Where the sweep stops a body's step's move.
        struct Reach
        {
            // How much of the move the body makes: 1 when it is not swept or meets nothing.
            btScalar fraction = 1;
            // The face it stops at, turned to where it comes from, and where it meets it.
            btVector3 face = btVector3(0, 0, 0);
            btVector3 at = btVector3(0, 0, 0);
            // Whether it touched that face at the start.
            bool touching = false;
        };

        Reach StaticReach(const btRigidBody& rigid, const btTransform& predicted) const;
        // How much of its step's move the body makes (see StaticReach). A body held back
        // by what it touched at the start, or in two steps running, loses its speed into
        // the face.
        btScalar Move(btRigidBody& rigid, const btTransform& predicted) const;

        // The static bodies the script moves on in the step in progress (see
        // BulletBody::gliding), which Bullet moves as kinematic bodies, and those it put
        // where they are at the step's beginning.
        btAlignedObjectArray<btRigidBody*> movers;
        btAlignedObjectArray<btRigidBody*> placed;

        // Gives what the movers reach within the step, and what those put were put into,
        // the contacts it meets them by.
        void MeetMovers();
        // Gives how deep the body is in the other at the deepest contact.
        btScalar Meet(btRigidBody& rigid, btRigidBody& other, const btTransform& start, const btTransform& end,
                      const bool put);
        // Whether the two collide.
        static bool Meets(const btRigidBody& rigid, const btRigidBody& other);
        // By how many points the step's contacts hold the two, in the manifold that holds
        // the most; Forget drops them, and what the pair keeps of the two.
        int Touching(btRigidBody& rigid, btRigidBody& other);
        void Forget(btRigidBody& rigid, btRigidBody& other);
        // The manifolds of the step's contacts of the two, and the broadphase's pair of them.
        void Contacts(btRigidBody& rigid, btRigidBody& other, btManifoldArray& manifolds);
        btBroadphasePair* Pair(btRigidBody& rigid, btRigidBody& other);
        // Sweeps every convex part of the collision from `from` to `to` against the other
        // standing at `place`.
        static void SweepAgainst(const btCollisionShape* shape, const btTransform& from, const btTransform& to,
                                 btRigidBody& other, const btTransform& place,
                                 btCollisionWorld::ConvexResultCallback& met);
    };
}
