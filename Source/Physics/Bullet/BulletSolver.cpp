#include "Physics/Bullet/BulletSolver.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace Veltrane
{
    constexpr btScalar BulletSolver::Relaxation;

    namespace
    {
        // Fewer points hold a line or a corner, whose share of the push is not in doubt.
        const int FacePoints = 3;
        // A point made in this step has had one refresh.
        const int Settled = 2;
        // Normals this close are one, within a degree.
        const btScalar Parallel = 0.9999f;
        // A face sunk deeper has landed hard and is pushed back out in Bullet's own way;
        // resting, even under a stack of ten, it sinks a few millimetres.
        const btScalar Sunk = 0.02f;

        // The orders of so many points, up to a manifold's most.
        const int Orders[MANIFOLD_CACHE_SIZE + 1] = {1, 1, 2, 6, 24};

        // Whether the shape meets others only with flat faces: polyhedra, meshes, and
        // compounds of them. A round face, a cylinder's or a cone's end, is met at points
        // Bullet finds afresh about its rim, which take no fresh order calmly: a column
        // of upright cylinders would creep off and fall.
        bool Flat(const btCollisionShape& shape)
        {
            if (shape.isPolyhedral() || shape.isConcave()) return true;
            if (!shape.isCompound()) return false;
            const btCompoundShape& compound = static_cast<const btCompoundShape&>(shape);
            for (int n = 0; n < compound.getNumChildShapes(); ++n)
                if (!Flat(*compound.getChildShape(n))) return false;
            return true;
        }

        // As Bullet's own relaxation does for every row: the same push, in smaller parts.
        void Relax(btSolverConstraint& row)
        {
            row.m_jacDiagABInv *= BulletSolver::Relaxation;
            row.m_rhs *= BulletSolver::Relaxation;
            row.m_rhsPenetration *= BulletSolver::Relaxation;
            row.m_cfm *= BulletSolver::Relaxation;
        }
    }

    // Bullet's own loop, noting where each resting face's rows go.
    void BulletSolver::convertContacts(btPersistentManifold** const manifolds, const int count,
                                       const btContactSolverInfo& info)
    {
        btConstraintArray& rows = m_tmpSolverContactConstraintPool;
        faces.resize(0);
        for (int m = 0; m < count; ++m)
        {
            const int first = rows.size();
            convertContact(manifolds[m], info);
            if (rows.size() - first < FacePoints || !Resting(*manifolds[m])) continue;
            for (int n = first; n < rows.size(); ++n) Relax(rows[n]);
            faces.push_back(first);
            faces.push_back(rows.size());
        }
    }

    bool BulletSolver::Resting(const btPersistentManifold& manifold)
    {
        if (!Flat(*manifold.getBody0()->getCollisionShape()) || !Flat(*manifold.getBody1()->getCollisionShape()))
            return false;
        const btVector3& normal = manifold.getContactPoint(0).m_normalWorldOnB;
        for (int n = 0; n < manifold.getNumContacts(); ++n)
        {
            const btManifoldPoint& point = manifold.getContactPoint(n);
            if (point.getLifeTime() < Settled || point.getDistance() < -Sunk) return false;
            if (point.m_normalWorldOnB.dot(normal) < Parallel) return false;
        }
        return true;
    }

    btScalar BulletSolver::solveSingleIteration(const int iteration, btCollisionObject** const bodies,
                                                const int numBodies, btPersistentManifold** const manifolds,
                                                const int numManifolds, btTypedConstraint** const constraints,
                                                const int numConstraints, const btContactSolverInfo& info,
                                                btIDebugDraw* const drawer)
    {
        // Contact rows are met in the order this names; a resting face's take a fresh one.
        // One number draws the whole order of a face's few points.
        btAlignedObjectArray<int>& order = m_orderTmpConstraintPool;
        for (int f = 0; iteration < info.m_numIterations && f < faces.size(); f += 2)
        {
            const int first = faces[f];
            const int count = faces[f + 1] - first;
            int draw = Random(Orders[count]);
            for (int n = count - 1; n > 0; --n)
            {
                order.swap(first + n, first + draw % (n + 1));
                draw /= n + 1;
            }
        }
        return btSequentialImpulseConstraintSolver::solveSingleIteration(iteration, bodies, numBodies, manifolds,
                                                                         numManifolds, constraints, numConstraints,
                                                                         info, drawer);
    }

    int BulletSolver::Random(const int count)
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((static_cast<uint64_t>(seed) * static_cast<uint32_t>(count)) >> 32);
    }
}
