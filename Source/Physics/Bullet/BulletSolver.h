#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include <cstdint>

namespace Veltrane
{
    // Bullet's solver, which meets the points of a face resting on a face in a fresh order
    // at every pass. Bullet meets a pair's points one after another, always in the same
    // order: the first takes more than its share of each push, the same way at every
    // step, and the errors add up. A straight stack of crates tilts as it settles and
    // creeps over the tilt until it sleeps, the top of ten crates 0.3 m off the column.
    // In a fresh order the errors cancel out, and with only part of its push at each pass
    // a point leaves the rest to the others. A face rests when three points or more,
    // with one normal, have held it since the step before; a landing, a barrel on its
    // side and a body on an edge are solved as Bullet solves them. Friction and joints
    // keep their order.
    //
    // A body that joints hold passes what its points share out to the bodies beyond: a
    // wheel on a hinge, whose two points across its tread took their push in one order
    // on every wheel of a car, leaned the car onto one side, and the car turned. The
    // points of such a body, with their friction, are met in a fresh order too, and as
    // many passes as its hinges get (see BulletJoint::HingePasses): in ten, the weight of
    // a car's body reached its four wheels unevenly, the first solved the most.
    //
    // A group with a body that characters stand on, which then carries their mass, gets
    // more passes: a light crate under a heavy character is as a light crate under a
    // heavy crate, whose weight ten passes pass on to the floor only in part, and a pit
    // of crates of 5 kg sank 1.5 cm under a walker of 70 kg, the one under its feet
    // rocking. Thirty pass it on within half a centimetre.
    //
    // A group in which moving bodies lean on each other, crates fallen into a heap every
    // which way, gets as many passes. Their weight goes down through contacts that push
    // sideways as much as up, and in ten passes each crate got only part of its share:
    // the crates of a heap of 300 slid on each other a few centimetres a second, fell into
    // the gaps that opened, and the heap flowed on and never slept. With thirty, a column
    // of crates standing in the heap that its fall had set rocking rocked on for seconds:
    // each time a crate's edge came down, Bullet pushed it back out of what it had sunk
    // into by a fifth of the depth a step, the passes met that push in full, and it threw
    // the crate up again. In such a group the push is half that, and the rocking dies
    // down within a second or two.
    //
    // A contact that slides fast and mostly by a body's own spin, a wheel spinning on the
    // ground, has friction along its slide only, as sliding friction has: with friction
    // across it as well, a wheel spinning at full grip held sideways with as much again,
    // and a car spinning its wheels cornered on that grip and turned round. Crates rocking
    // slowly in a heap keep their grip both ways.
    //
    // A group in which a ball lies on static faces of several directions at once, at the
    // bottom of a hollow made of triangles, gets as many passes. Its points push it nearly
    // the same way, and in ten passes the first took most of its weight and pushed it aside
    // up the face beyond: a ball let go at the bottom of a bowl of triangles rolled about
    // there for good, faster and faster.
    //
    // Each group's bodies are told how slow counts as still for Bullet's sleep. Bullet's own
    // 0.8 m/s and 1 rad/s froze whatever went slower for a second: a ball rolling at
    // 0.43 m/s, a pendulum let go at 5 degrees, a see-saw tipping under a light crate. A
    // body is still under 5 cm/s and 8 degrees a second, unless it touches another moving
    // body that no joint holds it to, or rests on the rim of a cylinder's end or a cone's:
    // crates resting on crates, in a heap, a wall or a stack, go on jostling at a few
    // tenths of a metre a second where they lie, each push of their weight shared out
    // among them in a few passes, and a heap of 300 held to the finer measure shook on
    // for good; an upright barrel, or a cone on its side, rocks a little on the points
    // Bullet finds afresh about the rim, and a cone rolled on round itself over the seams
    // of a floor of triangles. They keep Bullet's. A see-saw or a pendulum, held by its
    // joint, moves its load with it.
    //
    // A group of contacts alone, with no joint, is passed over here rather than by Bullet,
    // with Bullet's arithmetic in Bullet's order, so that every body ends each step where
    // Bullet would put it, to the bit, in less time. Bullet reaches a row's two bodies through
    // its record of each, of some 250 bytes, calls a function by its address for each row,
    // and this system's Bullet is built without its rows solved four floats at a time (its
    // SIMD mode does nothing); the passes over a heap's rows, thirty over some six thousand
    // a step, took half of the stepping thread's time. Here what the passes change of each
    // body's velocity is kept side by side, 48 bytes a body, and goes back to Bullet's
    // records once they end; a heap of 500 crates steps in some 15 % less time.
    class BulletSolver : public btSequentialImpulseConstraintSolver
    {
    public:
        // The share of its push a resting face's point gets at each pass.
        static constexpr btScalar Relaxation = 0.8f;
        // The passes of a group with a body that characters stand on.
        static constexpr int LoadedPasses = 30;
        // The passes of a group whose moving bodies lean on each other.
        static constexpr int LeaningPasses = 30;
        // The passes of a group with a ball at the bottom of a hollow.
        static constexpr int HollowPasses = 30;
        // The share of Bullet's push out of a sunk contact that such a group gets.
        static constexpr btScalar LeaningPush = 0.5f;

        // How slow a body goes that counts as still, in m/s and rad/s.
        static constexpr btScalar StillSpeed = 0.05f;
        static constexpr btScalar StillTurn = 0.14f;
        // The same for a body that touches another moving body: Bullet's own.
        static constexpr btScalar JostlingSpeed = 0.8f;
        static constexpr btScalar JostlingTurn = 1;

        // The way gravity pulls in the step in progress, of unit length; none without it.
        btVector3 down = btVector3(0, 0, 0);

    protected:
        btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                              btPersistentManifold** manifolds, int numManifolds,
                                              btTypedConstraint** constraints, int numConstraints,
                                              const btContactSolverInfo& info, btIDebugDraw* drawer) override;
        void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override;
        btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                      btPersistentManifold** manifolds, int numManifolds,
                                      btTypedConstraint** constraints, int numConstraints,
                                      const btContactSolverInfo& info, btIDebugDraw* drawer) override;
        btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                                   btPersistentManifold** manifolds, int numManifolds,
                                                   btTypedConstraint** constraints, int numConstraints,
                                                   const btContactSolverInfo& info, btIDebugDraw* drawer) override;

    private:
        // What the passes have changed of a body's velocity so far, and what a row's push
        // changes it by: its inverse mass along each axis, with `w` one where Bullet has a
        // body behind it and zero for its one fixed body, which no push moves.
        struct Change
        {
            btVector3 linear;
            btVector3 angular;
            btVector3 mass;
        };

        // Where the rows of each manifold to meet in a fresh order begin and end among the
        // contact rows, in pairs: resting faces', then those of bodies joints hold.
        btAlignedObjectArray<int> faces;
        btAlignedObjectArray<int> held;
        // The passes the contacts of the group being solved get.
        int passes = 0;
        // The group's bodies as its passes read them, by Bullet's index.
        btAlignedObjectArray<Change> changes;
        // The stepping thread's own sequence, from the same start in every world: a scene
        // plays alike every time it is run.
        uint32_t seed = 1;

        // Whether characters stand on the body.
        static bool Loaded(const btCollisionObject& body);
        // Whether the body rests on a round rim, a cylinder's end that the contact's normal
        // meets or a cone.
        static bool OnRim(const btRigidBody& rigid, const btVector3& normal);
        // Tells each body of the group how slow counts as still (see above).
        static void Stillness(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                              int numManifolds);
        // The ball of a manifold with static geometry, if it is one.
        static const btCollisionObject* Ball(const btPersistentManifold& manifold);
        // Whether a ball of the group lies on static geometry by faces of several directions.
        static bool InHollow(btPersistentManifold** manifolds, int count);
        // Whether the manifold's two bodies both move and lean on each other: their contact
        // faces neither up nor sideways.
        bool Leaning(const btPersistentManifold& manifold) const;
        // Whether the manifold's points, three or more, hold a flat face at rest.
        static bool Resting(const btPersistentManifold& manifold);
        // Whether a joint holds either body of the manifold.
        static bool Held(const btPersistentManifold& manifold);
        // Whether the group's rows are contacts and their friction alone, which Bullet
        // solves with bodies that no factor holds to an axis.
        bool ContactsAlone(int numConstraints, const btContactSolverInfo& info) const;
        // The contact rows' fresh orders for the pass.
        void Reorder(int iteration, const btContactSolverInfo& info);
        // One of Bullet's passes over the contact rows and then their friction, on `changes`;
        // gives what Bullet's gives, the largest square of a row's change of speed.
        btScalar Pass(int iteration);
        // Solves the row once, as Bullet does, held to its upper limit too when `upper` is
        // set, and gives its change of speed squared.
        static btScalar Solve(Change& first, Change& second, btSolverConstraint& row, bool upper);
        // Whether the row's contact slides mostly by the spin of its bodies.
        bool Spinning(const btSolverConstraint& row) const;
        // Takes the friction across the slide from the rows of the contacts from `first`
        // on that slide by spin.
        void SlideAlong(int first, const btContactSolverInfo& info);
        // Meets `count` contact rows from `first` on in a fresh order, with their
        // friction rows when `friction` is set.
        void Shuffle(int first, int count, bool friction);
        // A whole number from 0 to below the count.
        int Random(int count);
    };
}
