// Rigid-body stepping through the engine against Bullet stepped by hand: 3,000 boxes of
// mass 1 in a block of 20 by 15 by 10, touching, on a static box, one step per
// World::Update in step mode with no wait between frames, against a Bullet world of the
// same boxes stepped directly. Each round builds both scenes afresh and times the same
// number of steps from the same start; the table gives the median milliseconds per step
// and their ratio.
#include <btBulletDynamicsCommon.h>

#include <string>
#include <vector>

#include "StepTimes.h"

#include "Entities/Pivot.h"
#include "Foundation/Time.h"
#include "Physics/Bullet/BulletPhysicsDriver.h"
#include "Physics/Shape.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    const int Rounds = 5;
    const int Steps = 60;
    const int Columns = 300;
    const int Height = 10;
    const float Spacing = 1.0f;
    const float Gravity = -20;

    Vec3 Place(const int column, const int level)
    {
        const int across = 20;
        return Vec3((column % across - across / 2) * Spacing, 0.5f + level, (column / across - 8) * Spacing);
    }

    // The boxes as entities of a world.
    struct EngineScene
    {
        World* world = World::Create();
        std::vector<Pivot*> pivots;

        EngineScene()
        {
            Shape* const slab = Shape::Box(0, 0, 0, 0, 0, 0, 100, 1, 100);
            Pivot* const floor = Pivot::Create();
            floor->SetShape(slab);
            floor->SetPosition(0, -0.5f, 0, true);
            slab->Release();
            pivots.push_back(floor);
            Shape* const box = Shape::Box(0, 0, 0, 0, 0, 0, 1, 1, 1);
            for (int column = 0; column < Columns; ++column)
            {
                for (int level = 0; level < Height; ++level)
                {
                    Pivot* const pivot = Pivot::Create();
                    pivot->SetShape(box);
                    pivot->SetMass(1);
                    const Vec3 p = Place(column, level);
                    pivot->SetPosition(p.x, p.y, p.z, true);
                    pivots.push_back(pivot);
                }
            }
            box->Release();
            // The first update begins the first step.
            Time::Step();
            world->Update();
        }

        ~EngineScene()
        {
            for (Pivot* const pivot : pivots) pivot->Release();
            world->Release();
            World::SetCurrent(nullptr);
        }

        void Run()
        {
            for (int step = 0; step < Steps; ++step)
            {
                Time::Step();
                world->Update();
            }
        }
    };

    // The same boxes in a Bullet world of the engine's make-up, with Bullet's gravity.
    struct RawScene
    {
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher{&configuration};
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
        btBoxShape slab{btVector3(50, 0.5f, 50)};
        btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
        std::vector<btRigidBody*> bodies;
        std::vector<btDefaultMotionState*> states;

        RawScene()
        {
            dynamics.setGravity(btVector3(0, Gravity, 0));
            Add(&slab, 0, btVector3(0, -0.5f, 0));
            btVector3 inertia;
            box.calculateLocalInertia(1, inertia);
            for (int column = 0; column < Columns; ++column)
            {
                for (int level = 0; level < Height; ++level)
                {
                    const Vec3 p = Place(column, level);
                    Add(&box, 1, btVector3(p.x, p.y, p.z), inertia);
                }
            }
        }

        ~RawScene()
        {
            for (btRigidBody* const body : bodies)
            {
                dynamics.removeRigidBody(body);
                delete body;
            }
            for (btDefaultMotionState* const state : states) delete state;
        }

        void Add(btCollisionShape* shape, const float mass, const btVector3& at,
                 const btVector3& inertia = btVector3(0, 0, 0))
        {
            states.push_back(new btDefaultMotionState(btTransform(btMatrix3x3::getIdentity(), at)));
            bodies.push_back(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(mass, states.back(), shape, inertia)));
            dynamics.addRigidBody(bodies.back());
        }

        void Run()
        {
            for (int step = 0; step < Steps; ++step) dynamics.stepSimulation(1.0f / 60.0f, 0);
        }
    };
}

int main()
{
    BulletPhysicsDriver::Install();
    // Time::Step sleeps out nothing: the steps follow each other at once (a paused
    // clock would step nothing).
    Time::DelaySource = [](int) {};
    const std::string measure = std::to_string(Columns * Height) + " boxes, one step per World::Update";
    VeltraneBench::StepTimes::Compare<EngineScene, RawScene>(measure, "Bullet stepped by hand", Rounds, Steps);
    return 0;
}
