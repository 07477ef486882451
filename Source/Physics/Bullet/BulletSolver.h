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
    class BulletSolver : public btSequentialImpulseConstraintSolver
    {
    public:
        // The share of its push a resting face's point gets at each pass.
        static constexpr btScalar Relaxation = 0.8f;

    protected:
        void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override;
        btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                      btPersistentManifold** manifolds, int numManifolds,
                                      btTypedConstraint** constraints, int numConstraints,
                                      const btContactSolverInfo& info, btIDebugDraw* drawer) override;

    private:
        // Where each resting face's rows begin and end among the contact rows, in pairs.
        btAlignedObjectArray<int> faces;
        // The stepping thread's own sequence, from the same start in every world: a scene
        // plays alike every time it is run.
        uint32_t seed = 1;

        // Whether the manifold's points, three or more, hold a flat face at rest.
        static bool Resting(const btPersistentManifold& manifold);
        // A whole number from 0 to below the count.
        int Random(int count);
    };
}
