// Rigid-body stepping through the engine against Bullet stepped by hand: 3,000 boxes of
// mass 1 in a block of 20 by 15 by 10, touching, on a static box, one step per
// World::Update in step mode with no wait between frames, against a Bullet world of the
// same boxes stepped directly. Each round builds both scenes afresh and times the same
// number of steps from the same start; the table gives the median milliseconds per step
// and their ratio.
//
// Then crates on a floor of triangles, as maps' merged brushes make floors, against the
// same crates on a box floor: 400 crates of 1 m set 3 m apart on squares of two triangles
// of 2 m, asleep and sliding at 8 m/s, each timed over the same steps from the same start.
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <string>
#include <vector>

#include "StepTimes.h"

#include "Entities/Pivot.h"
#include "Foundation/Time.h"
#include "Physics/Body.h"
#include "Physics/Bullet/BulletPhysicsDriver.h"
#include "Physics/PhysicsDriver.h"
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

    // Entities of a world, one physics step per World::Update.
    struct SteppedWorld
    {
        World* world = World::Create();
        std::vector<Pivot*> pivots;

        ~SteppedWorld()
        {
            for (Pivot* const pivot : pivots) pivot->Release();
            world->Release();
            World::SetCurrent(nullptr);
        }

        void Step(const int count)
        {
            for (int step = 0; step < count; ++step)
            {
                Time::Step();
                world->Update();
            }
        }

        void Run() { Step(Steps); }
    };

    // The boxes as entities of a world.
    struct EngineScene : SteppedWorld
    {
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
            Step(1);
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

namespace
{
    const int Crates = 400;
    const int CrateRows = 20;
    const float CrateSpacing = 3;
    const float Cell = 2;
    const float FloorSize = 80;
    const float SlideSpeed = 8;
    // Steps for the crates to come to rest and fall asleep on either floor.
    const int Settling = 240;

    // As a shape file holds a map's floor.
    Shape* TriangleFloor()
    {
        const int cells = static_cast<int>(FloorSize / Cell);
        std::vector<Vec3> vertices;
        std::vector<int> indices;
        for (int i = 0; i <= cells; ++i)
            for (int j = 0; j <= cells; ++j) vertices.push_back(Vec3(i * Cell - FloorSize / 2, 0, j * Cell - FloorSize / 2));
        for (int i = 0; i < cells; ++i)
        {
            for (int j = 0; j < cells; ++j)
            {
                const int a = i * (cells + 1) + j, b = (i + 1) * (cells + 1) + j;
                indices.insert(indices.end(), {a, a + 1, b + 1, a, b + 1, b});
            }
        }
        Shape* const shape = PhysicsDriver::GetCurrent()->CreateShape();
        shape->AddPolyMesh(vertices, indices);
        shape->Finalize();
        return shape;
    }

    // Crates at rest on either floor, asleep when made; sliding ones are pushed as the
    // timing begins. The crates sit off the cells' corners, across their seams.
    template <bool Triangles, bool Sliding>
    struct CrateScene : SteppedWorld
    {
        CrateScene()
        {
            Shape* const shape = Triangles ? TriangleFloor() : Shape::Box(0, 0, 0, 0, 0, 0, FloorSize, 1, FloorSize);
            Pivot* const floor = Pivot::Create();
            floor->SetShape(shape);
            if (!Triangles) floor->SetPosition(0, -0.5f, 0, true);
            shape->Release();
            pivots.push_back(floor);
            Shape* const box = Shape::Box(0, 0, 0, 0, 0, 0, 1, 1, 1);
            for (int n = 0; n < Crates; ++n)
            {
                Pivot* const pivot = Pivot::Create();
                pivot->SetShape(box);
                pivot->SetMass(1);
                const float x = (n % CrateRows - CrateRows / 2) * CrateSpacing + 0.7f;
                const float z = (n / CrateRows - CrateRows / 2) * CrateSpacing + 0.3f;
                pivot->SetPosition(x, 0.5f, z, true);
                pivots.push_back(pivot);
            }
            box->Release();
            Step(Settling);
            int awake = 0;
            for (Pivot* const pivot : pivots) awake += pivot->body->Awake() ? 1 : 0;
            if (awake > 0) std::printf("%d crates still awake on the %s floor\n", awake, Triangles ? "triangle" : "box");
            if (Sliding)
                for (size_t n = 1; n < pivots.size(); ++n)
                    pivots[n]->AddForce(SlideSpeed * 60 * 0.6f, 0, SlideSpeed * 60 * 0.8f, true);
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
    const std::string crates = std::to_string(Crates) + " crates ";
    VeltraneBench::StepTimes::Compare<CrateScene<true, false>, CrateScene<false, false>>(
        crates + "asleep on triangles", "on a box floor", Rounds, Steps);
    VeltraneBench::StepTimes::Compare<CrateScene<true, true>, CrateScene<false, true>>(
        crates + "sliding on triangles", "on a box floor", Rounds, Steps);
    return 0;
}
