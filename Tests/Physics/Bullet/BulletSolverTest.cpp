#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Physics/Bullet/BulletSolver.h"

using namespace Veltrane;

namespace
{
    // The engine's solver, counting the passes Bullet makes itself, a step at a time.
    class CountingSolver : public BulletSolver
    {
    public:
        int passes = 0;

    protected:
        btScalar solveSingleIteration(const int iteration, btCollisionObject** const bodies, const int numBodies,
                                      btPersistentManifold** const manifolds, const int numManifolds,
                                      btTypedConstraint** const constraints, const int numConstraints,
                                      const btContactSolverInfo& info, btIDebugDraw* const drawer) override
        {
            ++passes;
            return BulletSolver::solveSingleIteration(iteration, bodies, numBodies, manifolds, numManifolds,
                                                      constraints, numConstraints, info, drawer);
        }
    };

    // A Bullet world of the engine's solver: a walled pit on a box, crates of half a metre
    // dropped turned into it in layers, barrels on their side and balls among them, and two
    // crates sent sliding across the floor. With `held`, each moving body also has a joint
    // that holds nothing, switched off, so that Bullet's own passes solve every group.
    struct Pile
    {
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher{&configuration};
        btDbvtBroadphase broadphase;
        CountingSolver solver;
        btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
        btBoxShape floor{btVector3(5, 0.5f, 5)};
        btBoxShape wall{btVector3(0.5f, 2, 2.5f)};
        btBoxShape crate{btVector3(0.25f, 0.25f, 0.25f)};
        btCylinderShapeX barrel{btVector3(0.45f, 0.3f, 0.3f)};
        btSphereShape ball{0.3f};
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        std::vector<std::unique_ptr<btTypedConstraint>> joints;

        explicit Pile(const bool held)
        {
            dynamics.setGravity(btVector3(0, -20, 0));
            solver.down = btVector3(0, -1, 0);
            dynamics.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
            Add(&floor, 0, btVector3(0, -0.5f, 0), btQuaternion::getIdentity());
            for (int side = 0; side < 4; ++side)
            {
                const btQuaternion turn(btVector3(0, 1, 0), side * SIMD_HALF_PI);
                Add(&wall, 0, quatRotate(turn, btVector3(2.5f, 2, 0)), turn);
            }
            for (int n = 0; n < 48; ++n)
            {
                const btVector3 at((n % 4) * 0.9f - 1.35f, 0.5f + n / 16 * 0.8f, (n / 4 % 4) * 0.9f - 1.35f);
                const btQuaternion turn(n * 0.7f, n * 0.3f - 0.5f, n * 0.11f);
                btCollisionShape* const shape = n % 12 == 5 ? static_cast<btCollisionShape*>(&barrel)
                                                : n % 12 == 9 ? static_cast<btCollisionShape*>(&ball)
                                                              : &crate;
                Add(shape, 10, at + btVector3(0, 1, 0), turn);
            }
            for (const float x : {-3.5f, 3.5f})
            {
                btRigidBody* const slider = Add(&crate, 10, btVector3(x, 0.25f, 4), btQuaternion::getIdentity());
                slider->setLinearVelocity(btVector3(-x, 0, 0));
            }
            for (const std::unique_ptr<btRigidBody>& body : bodies)
            {
                if (!held || body->getInvMass() == 0) continue;
                joints.emplace_back(new btPoint2PointConstraint(*body, btVector3(0, 0, 0)));
                joints.back()->setEnabled(false);
                dynamics.addConstraint(joints.back().get());
            }
        }

        ~Pile()
        {
            for (const std::unique_ptr<btTypedConstraint>& joint : joints) dynamics.removeConstraint(joint.get());
            for (const std::unique_ptr<btRigidBody>& body : bodies) dynamics.removeRigidBody(body.get());
        }

        btRigidBody* Add(btCollisionShape* const shape, const btScalar mass, const btVector3& at, const btQuaternion& turn)
        {
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shape->calculateLocalInertia(mass, inertia);
            bodies.emplace_back(new btRigidBody(mass, nullptr, shape, inertia));
            bodies.back()->setWorldTransform(btTransform(turn, at));
            bodies.back()->setFriction(0.6f);
            dynamics.addRigidBody(bodies.back().get());
            return bodies.back().get();
        }
    };

    void ExpectSame(const btVector3& a, const btVector3& b, const char* what, const int body, const int step)
    {
        for (int n = 0; n < 3; ++n) EXPECT_EQ(a[n], b[n]) << what << " of body " << body << " at step " << step;
    }
}

// The engine passes over a group of contacts alone itself, to go faster; every body must end
// each step exactly where Bullet's own passes put it, crates landing, leaning on each other
// and on the walls (thirty passes), sliding at full friction, barrels and balls among them.
TEST(BulletSolverTest, AGroupOfContactsEndsEachStepWhereBulletsOwnPassesPutIt)
{
    Pile own(false), bullets(true);
    int most = 0;
    for (int step = 1; step <= 240; ++step)
    {
        own.solver.passes = bullets.solver.passes = 0;
        own.dynamics.stepSimulation(1.0f / 60, 0);
        bullets.dynamics.stepSimulation(1.0f / 60, 0);
        ASSERT_EQ(own.solver.passes, 0) << "step " << step;
        most = std::max(most, bullets.solver.passes);
        for (size_t n = 0; n < own.bodies.size(); ++n)
        {
            const btRigidBody& a = *own.bodies[n];
            const btRigidBody& b = *bullets.bodies[n];
            ExpectSame(a.getWorldTransform().getOrigin(), b.getWorldTransform().getOrigin(), "place", n, step);
            const btQuaternion p = a.getOrientation(), q = b.getOrientation();
            for (int k = 0; k < 4; ++k) EXPECT_EQ(p[k], q[k]) << "turn of body " << n << " at step " << step;
            ExpectSame(a.getLinearVelocity(), b.getLinearVelocity(), "velocity", n, step);
            ExpectSame(a.getAngularVelocity(), b.getAngularVelocity(), "spin", n, step);
        }
        if (HasFailure()) return;
    }
    // Bullet's passes met the leaning heap's thirty.
    EXPECT_GE(most, BulletSolver::LeaningPasses);
}
