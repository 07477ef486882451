// Rigid-body stepping through the engine against Bullet stepped by hand: 3,000 boxes of
// mass 1 in a block of 20 by 15 by 10, touching, on a static box, one step per
// World::Update in step mode with no wait between frames, against a Bullet world of the
// same boxes stepped directly. Each round builds both scenes afresh and times the same
// number of steps from the same start; the table gives the median milliseconds per step
// and their ratio. The hand-made worlds read every body's pose back after each step, as
// the engine hands its bodies' poses to their entities.
//
// Then crates on a floor of triangles, as maps' merged brushes make floors, against the
// same crates on a box floor: 400 crates of 1 m set 3 m apart on squares of two triangles
// of 2 m, asleep and sliding at 8 m/s, each timed over the same steps from the same start.
// And the same crates on the same triangles against Bullet stepped by hand, with the
// engine's friction and bounce, several contacts a pair, and contacts at the mesh's inner
// edges turned by Bullet's own edge utility, without which Bullet's crates catch on the
// seams and slide half as far; the sliding crates both with Bullet's usual search for
// contacts and with its clipping of faces, the way the engine has its contacts made.
//
// Last, heaps of 500 and 2000 crates and of barrels dropped into a pit on a box and on a
// floor of triangles, awake as they pile up, against the same heaps by hand; and the whole
// settling of each heap, from its drop until every body of it sleeps: the processor time
// of all its steps summed, and the seconds of play that took, against Bullet by hand's
// until its own heap sleeps. Bullet has one time a body must be slow for before it sleeps
// for all its worlds, the engine's second, and its own measures of slow.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "StepTimes.h"

#include "Entities/Pivot.h"
#include "Foundation/Time.h"
#include "Math/Quat.h"
#include "Physics/Body.h"
#include "Physics/Bullet/BulletPhysicsDriver.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/Shape.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    const int Rounds = 5;
    // Heaps take seconds a round to make.
    const int HeapRounds = 3;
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

    // A Bullet world of the engine's make-up, with Bullet's gravity, stepped by hand; after
    // each step every body's pose is read back as a matrix, as entities take theirs.
    struct RawWorld
    {
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher{&configuration};
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
        std::vector<btRigidBody*> bodies;
        std::vector<btDefaultMotionState*> states;
        std::vector<std::array<btScalar, 16>> poses;

        RawWorld()
        {
            dynamics.setGravity(btVector3(0, Gravity, 0));
            // Friction across each contact both ways, as the engine asks of Bullet.
            dynamics.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
        }

        ~RawWorld()
        {
            for (btRigidBody* const body : bodies)
            {
                dynamics.removeRigidBody(body);
                delete body;
            }
            for (btDefaultMotionState* const state : states) delete state;
        }

        btRigidBody* Add(btCollisionShape* shape, const float mass, const btVector3& at)
        {
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shape->calculateLocalInertia(mass, inertia);
            states.push_back(new btDefaultMotionState(btTransform(btMatrix3x3::getIdentity(), at)));
            bodies.push_back(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(mass, states.back(), shape, inertia)));
            dynamics.addRigidBody(bodies.back());
            poses.resize(bodies.size());
            return bodies.back();
        }

        void Step(const int count)
        {
            for (int step = 0; step < count; ++step)
            {
                dynamics.stepSimulation(1.0f / 60.0f, 0);
                for (size_t n = 0; n < states.size(); ++n)
                {
                    btTransform pose;
                    states[n]->getWorldTransform(pose);
                    pose.getOpenGLMatrix(poses[n].data());
                }
            }
        }

        void Run() { Step(Steps); }
    };

    // The same boxes by hand. The world is the last member: its bodies go before their shapes.
    struct RawScene
    {
        btBoxShape slab{btVector3(50, 0.5f, 50)};
        btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
        RawWorld world;

        RawScene()
        {
            world.Add(&slab, 0, btVector3(0, -0.5f, 0));
            for (int column = 0; column < Columns; ++column)
            {
                for (int level = 0; level < Height; ++level)
                {
                    const Vec3 p = Place(column, level);
                    world.Add(&box, 1, btVector3(p.x, p.y, p.z));
                }
            }
        }

        void Run() { world.Run(); }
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

    // A map's floor as its shape file holds it: squares of two triangles, `size` across.
    void FloorGrid(const float size, const float cell, std::vector<Vec3>& vertices, std::vector<int>& indices)
    {
        const int cells = static_cast<int>(size / cell);
        for (int i = 0; i <= cells; ++i)
            for (int j = 0; j <= cells; ++j) vertices.push_back(Vec3(i * cell - size / 2, 0, j * cell - size / 2));
        for (int i = 0; i < cells; ++i)
        {
            for (int j = 0; j < cells; ++j)
            {
                const int a = i * (cells + 1) + j, b = (i + 1) * (cells + 1) + j;
                indices.insert(indices.end(), {a, a + 1, b + 1, a, b + 1, b});
            }
        }
    }

    Shape* TriangleFloor(const float size, const float cell)
    {
        std::vector<Vec3> vertices;
        std::vector<int> indices;
        FloorGrid(size, cell, vertices, indices);
        Shape* const shape = PhysicsDriver::GetCurrent()->CreateShape();
        shape->AddPolyMesh(vertices, indices);
        shape->Finalize();
        return shape;
    }

    // The same floor for Bullet by hand, with its inner edges listed for Bullet's turn of
    // contacts there; every contact counts as at the edges, as the engine has it.
    struct RawTriangles
    {
        btTriangleMesh mesh{true, false};
        btTriangleInfoMap edges;
        std::unique_ptr<btBvhTriangleMeshShape> shape;

        RawTriangles(const float size, const float cell)
        {
            std::vector<Vec3> vertices;
            std::vector<int> indices;
            FloorGrid(size, cell, vertices, indices);
            for (const Vec3& v : vertices) mesh.findOrAddVertex(btVector3(v.x, v.y, v.z), false);
            for (size_t n = 0; n + 2 < indices.size(); n += 3)
                mesh.addTriangleIndices(indices[n], indices[n + 1], indices[n + 2]);
            shape.reset(new btBvhTriangleMeshShape(&mesh, true));
            edges.m_edgeDistanceThreshold = BT_LARGE_FLOAT;
            btGenerateInternalEdgeInfo(shape.get(), &edges);
        }
    };

    // Off the cells' corners, across their seams.
    Vec3 CratePlace(const int n)
    {
        return Vec3((n % CrateRows - CrateRows / 2) * CrateSpacing + 0.7f, 0.5f,
                    (n / CrateRows - CrateRows / 2) * CrateSpacing + 0.3f);
    }

    // The force that a single step turns into the slide's speed for a crate of mass 1.
    const Vec3 Push = Vec3(0.6f, 0, 0.8f) * (SlideSpeed * 60);

    void ReportAwake(const int awake, const char* floor)
    {
        if (awake > 0) std::printf("%d crates still awake on the %s\n", awake, floor);
    }

    // Crates at rest on either floor, asleep when made; sliding ones are pushed as the
    // timing begins.
    template <bool Triangles, bool Sliding>
    struct CrateScene : SteppedWorld
    {
        CrateScene()
        {
            Shape* const shape = Triangles ? TriangleFloor(FloorSize, Cell) : Shape::Box(0, 0, 0, 0, 0, 0, FloorSize, 1, FloorSize);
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
                const Vec3 p = CratePlace(n);
                pivot->SetPosition(p.x, p.y, p.z, true);
                pivots.push_back(pivot);
            }
            box->Release();
            Step(Settling);
            int awake = 0;
            for (Pivot* const pivot : pivots) awake += pivot->body->Awake() ? 1 : 0;
            ReportAwake(awake, Triangles ? "triangle floor" : "box floor");
            if (Sliding)
                for (size_t n = 1; n < pivots.size(); ++n) pivots[n]->AddForce(Push.x, Push.y, Push.z, true);
        }
    };

    // Bullet's own turn of a contact at an inner edge of a mesh, on either side of its
    // triangles, as the engine has Bullet turn those of its bodies.
    bool TurnAtEdges(btManifoldPoint& point, const btCollisionObjectWrapper* body, int, int,
                     const btCollisionObjectWrapper* triangle, const int part, const int index)
    {
        btAdjustInternalEdgeContacts(point, triangle, body, part, index,
                                     BT_TRIANGLE_CONVEX_DOUBLE_SIDED | BT_TRIANGLE_CONCAVE_DOUBLE_SIDED);
        return false;
    }

    // The crates on the same triangles by hand. Bullet has one contact callback for all
    // its worlds: the engine's is put back when the scene goes.
    template <bool Sliding, bool Clipping = false>
    struct RawCrates
    {
        RawTriangles floor{FloorSize, Cell};
        btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
        const ContactAddedCallback engine = gContactAddedCallback;
        RawWorld world;

        RawCrates()
        {
            gContactAddedCallback = TurnAtEdges;
            // Several contacts a pair in one step, as the engine asks. Bullet's clipping of
            // faces, which the engine asks for too but does in its own way, only where the
            // row asks for it: Bullet lists each triangle's faces afresh at every meeting,
            // and its sliding crates take many times the engine's whole step.
            world.configuration.setConvexConvexMultipointIterations(3, 3);
            world.dynamics.getDispatchInfo().m_enableSatConvex = Clipping;
            // Bullet clips only the faces of a shape that has them listed, as the engine
            // lists its boxes'.
            if (Clipping) box.initializePolyhedralFeatures();
            btRigidBody* const ground = world.Add(floor.shape.get(), 0, btVector3(0, 0, 0));
            ground->setCollisionFlags(ground->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
            // Bullet multiplies a pair's friction and bounce: the floor's friction leaves the
            // crates' own, the engine's 0.2, and each body bounces by the engine's 0.1.
            ground->setFriction(1);
            ground->setRestitution(0.1f);
            for (int n = 0; n < Crates; ++n)
            {
                const Vec3 p = CratePlace(n);
                btRigidBody* const crate = world.Add(&box, 1, btVector3(p.x, p.y, p.z));
                crate->setFriction(0.2f);
                crate->setRestitution(0.1f);
            }
            world.Step(Settling);
            int awake = 0;
            for (size_t n = 1; n < world.bodies.size(); ++n) awake += world.bodies[n]->isActive() ? 1 : 0;
            ReportAwake(awake, "triangles by hand");
            for (size_t n = 1; Sliding && n < world.bodies.size(); ++n)
            {
                world.bodies[n]->activate();
                world.bodies[n]->applyCentralForce(btVector3(Push.x, Push.y, Push.z));
            }
        }

        ~RawCrates() { gContactAddedCallback = engine; }

        void Run() { world.Run(); }
    };
}

namespace
{
    // Heaps: crates of half a metre and 10 kg, or barrels 0.6 m across and 0.9 m long of
    // 40 kg lying on their side, dropped in layers turned every which way into a walled pit
    // on a box or on a floor of 1 m squares of two triangles; timed once the first layers
    // have landed and the heap is forming, all of it awake.
    const float HeapSpacing = 0.8f;
    const int HeapLanding = 60;

    // Places across a layer and the pit's width for a heap of so many.
    int HeapAcross(const int count) { return count > 500 ? 16 : 10; }
    float HeapPit(const int count) { return HeapAcross(count) * HeapSpacing + 0.4f; }

    Vec3 HeapPlace(const int count, const int n)
    {
        const int across = HeapAcross(count), layer = n / (across * across), place = n % (across * across);
        const float from = -(across - 1) * HeapSpacing / 2;
        return Vec3(from + place % across * HeapSpacing, 0.5f + layer * HeapSpacing, from + place / across * HeapSpacing);
    }

    // The same turn for the same body every round, each a different one.
    Vec3 HeapTurn(const int n) { return Vec3(n * 37 % 40 - 20.0f, n * 53 % 180, n * 71 % 40 - 20.0f); }

    // The floor's width, of whole metres, 2 m wider than the pit at least.
    float HeapFloorSize(const int count) { return std::ceil(HeapPit(count)) + 2; }

    // The middle and size of each of the pit's four walls, 20 m high.
    std::array<std::array<Vec3, 2>, 4> HeapWalls(const int count)
    {
        const float pit = HeapPit(count), half = pit / 2 + 0.5f, across = pit + 2;
        return {{{Vec3(half, 10, 0), Vec3(1, 20, across)}, {Vec3(-half, 10, 0), Vec3(1, 20, across)},
                 {Vec3(0, 10, half), Vec3(across, 20, 1)}, {Vec3(0, 10, -half), Vec3(across, 20, 1)}}};
    }

    // Steps of a whole settling at the most, a minute of play.
    const int SettlingSteps = 3600;

    template <int Count, bool Barrels, bool Triangles>
    struct HeapScene : SteppedWorld
    {
        explicit HeapScene(const int landing = HeapLanding)
        {
            const float size = HeapFloorSize(Count);
            Add(Triangles ? TriangleFloor(size, 1) : Shape::Box(0, 0, 0, 0, 0, 0, size, 1, size), 0,
                Vec3(0, Triangles ? 0 : -0.5f, 0), Vec3());
            for (const std::array<Vec3, 2>& wall : HeapWalls(Count))
                Add(Shape::Box(0, 0, 0, 0, 0, 0, wall[1].x, wall[1].y, wall[1].z), 0, wall[0], Vec3());
            Shape* const shape = Barrels ? Shape::Cylinder(0, 0, 0, 0, 0, 90, 0.6f, 0.9f, 0.6f)
                                         : Shape::Box(0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f);
            for (int n = 0; n < Count; ++n)
            {
                shape->AddRef();
                Add(shape, Barrels ? 40 : 10, HeapPlace(Count, n), HeapTurn(n));
            }
            shape->Release();
            Step(landing);
        }

        bool Asleep() const
        {
            for (Pivot* const pivot : pivots)
                if (pivot->GetMass() > 0 && pivot->body->Awake()) return false;
            return true;
        }

        // Takes the shape's reference.
        void Add(Shape* const shape, const float mass, const Vec3& at, const Vec3& turn)
        {
            Pivot* const pivot = Pivot::Create();
            pivot->SetShape(shape);
            shape->Release();
            pivot->SetMass(mass);
            pivot->SetFriction(0.6f, 0.6f);
            pivot->SetPosition(at.x, at.y, at.z, true);
            pivot->SetRotation(turn.x, turn.y, turn.z, true);
            pivots.push_back(pivot);
        }
    };

    // The same heap by hand, with several contacts a pair and Bullet's turn of contacts at
    // the mesh's inner edges, as the engine has it. Bullet multiplies a pair's friction: the
    // static bodies' 1 leaves a body's 0.6 against them.
    template <int Count, bool Barrels, bool Triangles>
    struct RawHeap
    {
        std::unique_ptr<RawTriangles> triangles;
        std::unique_ptr<btBoxShape> slab;
        std::vector<std::unique_ptr<btBoxShape>> walls;
        std::unique_ptr<btCollisionShape> shape;
        const ContactAddedCallback engine = gContactAddedCallback;
        RawWorld world;

        explicit RawHeap(const int landing = HeapLanding)
        {
            world.configuration.setConvexConvexMultipointIterations(3, 3);
            const float size = HeapFloorSize(Count);
            btRigidBody* ground;
            if (Triangles)
            {
                triangles.reset(new RawTriangles(size, 1));
                gContactAddedCallback = TurnAtEdges;
                ground = world.Add(triangles->shape.get(), 0, btVector3(0, 0, 0));
                ground->setCollisionFlags(ground->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
            }
            else
            {
                slab.reset(new btBoxShape(btVector3(size / 2, 0.5f, size / 2)));
                ground = world.Add(slab.get(), 0, btVector3(0, -0.5f, 0));
            }
            ground->setFriction(1);
            for (const std::array<Vec3, 2>& wall : HeapWalls(Count))
            {
                walls.emplace_back(new btBoxShape(btVector3(wall[1].x, wall[1].y, wall[1].z) / 2));
                world.Add(walls.back().get(), 0, btVector3(wall[0].x, wall[0].y, wall[0].z))->setFriction(1);
            }
            if (Barrels)
                shape.reset(new btCylinderShapeX(btVector3(0.45f, 0.3f, 0.3f)));
            else
                shape.reset(new btBoxShape(btVector3(0.25f, 0.25f, 0.25f)));
            for (int n = 0; n < Count; ++n)
            {
                const Vec3 at = HeapPlace(Count, n);
                btRigidBody* const body = world.Add(shape.get(), Barrels ? 40 : 10, btVector3(at.x, at.y, at.z));
                const Quat turn(HeapTurn(n));
                btTransform pose(btQuaternion(turn.x, turn.y, turn.z, turn.w), btVector3(at.x, at.y, at.z));
                body->setWorldTransform(pose);
                body->getMotionState()->setWorldTransform(pose);
                body->setFriction(0.6f);
                body->setRestitution(0.1f);
            }
            world.Step(landing);
        }

        ~RawHeap() { gContactAddedCallback = engine; }

        bool Asleep() const
        {
            for (const btRigidBody* const body : world.bodies)
                if (body->isActive() && !body->isStaticObject()) return false;
            return true;
        }

        void Step(const int count) { world.Step(count); }

        void Run() { world.Run(); }
    };

    template <int Count, bool Barrels, bool Triangles>
    void CompareHeap()
    {
        const std::string measure = "a heap of " + std::to_string(Count) + (Barrels ? " barrels" : " crates") +
                                    (Triangles ? " on triangles" : " on a box") + ", awake";
        VeltraneBench::StepTimes::Compare<HeapScene<Count, Barrels, Triangles>, RawHeap<Count, Barrels, Triangles>>(
            measure, "Bullet stepped by hand", HeapRounds, Steps);
    }

    // The processor time of the steps from the drop until the heap sleeps, and the seconds
    // of play they make, in rounds; a heap still awake after SettlingSteps stops there.
    struct SettleTimes
    {
        std::vector<double> processor;
        std::vector<double> played;
        int awake = 0;

        template <typename Scene>
        void Measure()
        {
            Scene scene(0);
            const double start = VeltraneBench::StepTimes::ProcessSeconds();
            // Nothing sleeps before it has been slow for a second; the engine's bodies reach
            // Bullet, and what Bullet makes of them their entities, over the first steps.
            int steps = 60;
            scene.Step(steps);
            for (; steps < SettlingSteps && !scene.Asleep(); ++steps) scene.Step(1);
            processor.push_back(VeltraneBench::StepTimes::ProcessSeconds() - start);
            played.push_back(steps / 60.0);
            awake += scene.Asleep() ? 0 : 1;
        }

        std::string Text() const
        {
            char text[128];
            std::snprintf(text, sizeof text, "%.2f s, asleep at %.2f s of play", VeltraneBench::Median(processor),
                          VeltraneBench::Median(played));
            if (awake == 0) return text;
            std::snprintf(text, sizeof text, "%.2f s, %d of %d rounds awake after %d s of play",
                          VeltraneBench::Median(processor), awake, static_cast<int>(played.size()), SettlingSteps / 60);
            return text;
        }
    };

    template <int Count, bool Barrels, bool Triangles>
    void CompareSettling()
    {
        const std::string measure = "a heap of " + std::to_string(Count) + (Barrels ? " barrels" : " crates") +
                                    (Triangles ? " on triangles" : " on a box") + ", settling until asleep";
        if (measure.find(VeltraneBench::StepTimes::Only()) == std::string::npos) return;
        SettleTimes engine, raw;
        for (int round = 0; round < HeapRounds; ++round)
        {
            engine.Measure<HeapScene<Count, Barrels, Triangles>>();
            raw.Measure<RawHeap<Count, Barrels, Triangles>>();
        }
        VeltraneBench::StepTimes::PrintHeader();
        std::printf("| %s, processor time of all threads | %s | Bullet stepped by hand %s | %.2f |\n", measure.c_str(),
                    engine.Text().c_str(), raw.Text().c_str(),
                    VeltraneBench::Median(engine.processor) / VeltraneBench::Median(raw.processor));
    }
}

// Given a word, times only the measures whose name holds it ("a heap of 2000 barrels").
int main(const int count, char** const words)
{
    if (count > 1) VeltraneBench::StepTimes::Only() = words[1];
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
    VeltraneBench::StepTimes::Compare<CrateScene<true, false>, RawCrates<false>>(
        crates + "asleep on triangles", "Bullet stepped by hand", Rounds, Steps);
    VeltraneBench::StepTimes::Compare<CrateScene<true, true>, RawCrates<true>>(
        crates + "sliding on triangles", "Bullet stepped by hand", Rounds, Steps);
    VeltraneBench::StepTimes::Compare<CrateScene<true, true>, RawCrates<true, true>>(
        crates + "sliding on triangles", "Bullet by hand clipping faces", Rounds, Steps);
    CompareHeap<500, false, false>();
    CompareHeap<500, false, true>();
    CompareHeap<500, true, false>();
    CompareHeap<500, true, true>();
    CompareHeap<2000, false, false>();
    CompareHeap<2000, false, true>();
    CompareHeap<2000, true, false>();
    CompareHeap<2000, true, true>();
    CompareSettling<500, false, false>();
    CompareSettling<500, false, true>();
    CompareSettling<500, true, false>();
    CompareSettling<500, true, true>();
    CompareSettling<2000, false, false>();
    CompareSettling<2000, false, true>();
    return 0;
}
