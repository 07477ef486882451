// Character stepping through the engine against the same Bullet queries by hand: 64
// characters walking by SetInput on a static floor of 8,192 triangles, one step per
// World::Update in step mode with no wait between frames, against a loop that moves 64
// cylinders by the same arithmetic, finds the bodies about each with a box query, tests
// the two parts of each cylinder against them, sweeps each for the ground, compares every
// pair of characters and writes each pose to an array. The table gives the median
// milliseconds per step and their ratio. A second table times the same 64 at rest, each
// let up from a crouch under a slab that leaves it no room to stand, against the same
// standing at rest beside their slabs, the game giving each its input at every step. Two
// more time the 64 standing idle on bodies that carry their weight, platforms of 100 kg and
// pairs of light crates of 5 kg, against the same bodies without them, and a last the 64
// holding up a crate of 5 kg on the head, against the crates on the floor beside them.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <string>
#include <vector>

#include "StepTimes.h"

#include "Entities/Pivot.h"
#include "Foundation/Time.h"
#include "Math/Math.h"
#include "Physics/Bullet/BulletPhysicsDriver.h"
#include "Physics/Bullet/BulletShape.h"
#include "Physics/CharacterController.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    const int Rounds = 7;
    const int Steps = 120;
    const int Characters = 64;
    // 64 by 64 squares of two triangles.
    const int Cells = 64;
    const float Cell = 2;

    // The floor's triangles, centred on the origin.
    struct Grid
    {
        std::vector<btVector3> corners;
        btTriangleMesh mesh;

        Grid()
        {
            const float half = Cells * Cell / 2;
            for (int x = 0; x < Cells; ++x)
            {
                for (int z = 0; z < Cells; ++z)
                {
                    const btVector3 a(x * Cell - half, 0, z * Cell - half), b = a + btVector3(Cell, 0, 0),
                                    c = a + btVector3(0, 0, Cell), d = a + btVector3(Cell, 0, Cell);
                    mesh.addTriangle(a, c, b);
                    mesh.addTriangle(b, c, d);
                }
            }
        }
    };

    Vec3 Start(const int n) { return Vec3((n % 8) * 4.0f - 14, 0, (n / 8) * 4.0f - 14); }

    float Heading(const int n, const int step) { return n * 45.0f + step; }

    Pivot* Character(const Vec3& p)
    {
        Pivot* const pivot = Pivot::Create();
        pivot->SetPosition(p.x, p.y, p.z, true);
        pivot->SetMass(1);
        pivot->SetPhysicsMode(Entity::CharacterPhysics);
        return pivot;
    }

    // A world with the grid for its floor and the characters at their starts; the floor
    // is the first pivot.
    struct Characters64
    {
        Grid grid;
        World* world = World::Create();
        std::vector<Pivot*> pivots;

        Characters64()
        {
            BulletShape* const shape = new BulletShape;
            shape->driver = PhysicsDriver::GetCurrent();
            shape->type = Shape::PolyMeshType;
            shape->AddCollision(new btBvhTriangleMeshShape(&grid.mesh, true));
            shape->collision = shape->collisions.front();
            Pivot* const floor = Pivot::Create();
            floor->SetShape(shape);
            shape->Release();
            pivots.push_back(floor);
            for (int n = 0; n < Characters; ++n) pivots.push_back(Character(Start(n)));
        }

        ~Characters64()
        {
            for (Pivot* const pivot : pivots) pivot->Release();
            world->Release();
            World::SetCurrent(nullptr);
        }
    };

    struct EngineScene : Characters64
    {
        EngineScene() { Step(0); }

        void Step(const int step)
        {
            for (int n = 0; n < Characters; ++n) pivots[n + 1]->SetInput(Heading(n, step), 1.5f);
            Time::Step();
            world->Update();
        }

        void Run()
        {
            for (int step = 1; step <= Steps; ++step) Step(step);
        }
    };

    // The 64 at rest, each with a slab 2 m square whose underside is 1.5 m up (room to
    // crouch, not to stand) over it, or beside it; those under it crouched for a while,
    // then let up.
    struct RestingScene : Characters64
    {
        const bool under;

        explicit RestingScene(const bool u) : under(u)
        {
            for (int n = 0; n < Characters; ++n)
            {
                Pivot* const slab = Pivot::Create();
                Shape* const shape = Shape::Box(0, 0, 0, 0, 0, 0, 2, 0.5f, 2);
                slab->SetShape(shape);
                shape->Release();
                const Vec3 p = Start(n) + Vec3(under ? 0 : 2.5f, 1.75f, 0);
                slab->SetPosition(p.x, p.y, p.z, true);
                pivots.push_back(slab);
            }
            for (int step = 0; step < 30; ++step) Step(under);
            for (int step = 0; step < 60; ++step) Step(false);
        }

        void Step(const bool crouch)
        {
            for (int n = 1; n <= Characters; ++n) pivots[n]->SetInput(0, 0, 0, 0, crouch);
            Time::Step();
            world->Update();
        }

        void Run()
        {
            for (int step = 1; step <= Steps; ++step) Step(false);
        }
    };

    struct CrouchedScene : RestingScene
    {
        CrouchedScene() : RestingScene(true) {}
    };

    struct StandingScene : RestingScene
    {
        StandingScene() : RestingScene(false) {}
    };

    // The 64 standing idle beside the bodies given them, the game giving each its input at
    // every step.
    struct IdleScene : Characters64
    {
        void Body(const Vec3& p, const float width, const float height, const float mass)
        {
            Pivot* const body = Pivot::Create();
            Shape* const shape = Shape::Box(0, 0, 0, 0, 0, 0, width, height, width);
            body->SetShape(shape);
            shape->Release();
            body->SetPosition(p.x, p.y, p.z, true);
            body->SetMass(mass);
            pivots.push_back(body);
        }

        void Step()
        {
            for (int n = 1; n <= Characters; ++n) pivots[n]->SetInput(0, 0);
            Time::Step();
            world->Update();
        }

        void Run()
        {
            for (int step = 1; step <= Steps; ++step) Step();
        }
    };

    // The 64, or none, each standing idle on what its start carries: a platform, or two light
    // crates side by side under its feet.
    template <bool Loaded, bool Crates>
    struct CarriedScene : IdleScene
    {
        CarriedScene()
        {
            for (int n = 0; n < Characters; ++n)
            {
                if (Crates)
                {
                    Body(Start(n) + Vec3(-0.41f, 0.4f, 0), 0.8f, 0.8f, 5);
                    Body(Start(n) + Vec3(0.41f, 0.4f, 0), 0.8f, 0.8f, 5);
                }
                else
                {
                    Body(Start(n) + Vec3(0, 0.1f, 0), 2, 0.2f, 100);
                }
            }
            for (int n = 1; n <= Characters; ++n)
            {
                const Vec3 p = Start(n - 1) + Vec3(0, Crates ? 0.8f : 0.2f, 0);
                // Without a load, each stands out of the way, with no mass to step.
                pivots[n]->SetPosition(p.x, Loaded ? p.y : p.y + 100, p.z, true);
                if (!Loaded) pivots[n]->SetMass(0);
            }
            for (int step = 0; step < 60; ++step) Step();
        }
    };

    // The 64 standing idle, each with a crate of 5 kg set on its head, or beside it on the
    // floor.
    template <bool Loaded>
    struct HeadScene : IdleScene
    {
        HeadScene()
        {
            for (int n = 0; n < Characters; ++n)
                Body(Start(n) + (Loaded ? Vec3(0, 1.81f + 0.4f, 0) : Vec3(1.5f, 0.4f, 0)), 0.8f, 0.8f, 5);
            for (int step = 0; step < 60; ++step) Step();
        }
    };

    // The same queries on a Bullet world of the floor alone.
    struct RawScene
    {
        struct Walker
        {
            Vec3 position;
            Vec3 velocity;
        };

        struct Candidates : public btBroadphaseAabbCallback
        {
            std::vector<const btCollisionObject*> found;
            bool process(const btBroadphaseProxy* proxy) override
            {
                found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
                return true;
            }
        };

        struct Deepest : public btCollisionWorld::ContactResultCallback
        {
            btVector3 push = btVector3(0, 0, 0);
            btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override
            {
                if (point.getDistance() < 0) push += point.m_normalWorldOnB * -point.getDistance();
                return 0;
            }
        };

        struct Ground : public btCollisionWorld::ConvexResultCallback
        {
            btScalar highest = -BT_LARGE_FLOAT;
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override
            {
                if (result.m_hitNormalLocal.y() > 0.7f) highest = std::max(highest, result.m_hitPointLocal.y());
                return m_closestHitFraction;
            }
        };

        Grid grid;
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher{&configuration};
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
        btBvhTriangleMeshShape floorshape{&grid.mesh, true};
        btRigidBody floor{0, nullptr, &floorshape};
        btCylinderShape feet{btVector3(0.4f, 0.255f, 0.4f)};
        btCylinderShape rest{btVector3(0.4f, 0.645f, 0.4f)};
        btCylinderShape whole{btVector3(0.4f, 0.9f, 0.4f)};
        btCollisionObject query;
        std::vector<Walker> walkers;
        std::vector<Mat4> poses;

        RawScene()
        {
            dynamics.addRigidBody(&floor);
            for (int n = 0; n < Characters; ++n) walkers.push_back({Start(n), Vec3()});
            poses.resize(Characters);
        }

        ~RawScene() { dynamics.removeRigidBody(&floor); }

        btVector3 Contacts(btCylinderShape& part, const Vec3& base, const btCollisionObject* other)
        {
            query.setCollisionShape(&part);
            query.setWorldTransform(btTransform(
                btMatrix3x3::getIdentity(), btVector3(base.x, base.y + part.getHalfExtentsWithMargin().y(), base.z)));
            Deepest deepest;
            dynamics.contactPairTest(&query, const_cast<btCollisionObject*>(other), deepest);
            return deepest.push;
        }

        void StepWalker(const int n, const int step)
        {
            Walker& w = walkers[n];
            const float h = Heading(n, step), c = Math::Cos(h), s = Math::Sin(h);
            w.velocity.x = Math::Inc(s * 1.5f, w.velocity.x, 1);
            w.velocity.z = Math::Inc(c * 1.5f, w.velocity.z, 1);
            w.velocity.y -= 20.0f / 60;
            const Vec3 start = w.position;
            w.position += w.velocity / 60.0f;
            const Vec3 p = w.position;
            Candidates candidates;
            dynamics.getBroadphase()->aabbTest(btVector3(p.x - 1.4f, p.y - 1, p.z - 1.4f),
                                               btVector3(p.x + 1.4f, p.y + 2.8f, p.z + 1.4f), candidates);
            Ground ground;
            const btScalar half = whole.getHalfExtentsWithMargin().y();
            dynamics.convexSweepTest(&whole, btTransform(btMatrix3x3::getIdentity(), btVector3(p.x, p.y + 0.525f + half, p.z)),
                                     btTransform(btMatrix3x3::getIdentity(), btVector3(p.x, p.y - 0.1f + half, p.z)), ground);
            if (w.velocity.y <= 0 && ground.highest > -BT_LARGE_FLOAT) w.position.y = ground.highest;
            btVector3 push(0, 0, 0);
            for (const btCollisionObject* const other : candidates.found)
                push += Contacts(feet, w.position, other) + Contacts(rest, w.position + Vec3(0, 0.51f, 0), other);
            w.position += Vec3(push.x(), 0, push.z());
            for (const Walker& other : walkers)
            {
                const Vec3 d = w.position - other.position;
                if (&other != &w && std::abs(d.y) < 1.8f && Vec3(d.x, 0, d.z).Length() < 0.8f) w.position += d * 0.01f;
            }
            w.velocity = (w.position - start) * 60.0f * 0.985f;
            w.velocity.y = std::min(w.velocity.y, 0.0f);
            poses[n].MakeTransRotScale(w.position, Quat(Vec3(0, h, 0)), Vec3(1, 1, 1));
        }

        void Run()
        {
            for (int step = 1; step <= Steps; ++step)
                for (int n = 0; n < Characters; ++n) StepWalker(n, step);
        }
    };
}

int main()
{
    BulletPhysicsDriver::Install();
    // Time::Step sleeps out nothing: the steps follow each other at once (a paused
    // clock would step nothing).
    Time::DelaySource = [](int) {};
    const std::string measure = std::to_string(Characters) + " characters on " +
                                std::to_string(Cells * Cells * 2) + " triangles, one step per World::Update";
    VeltraneBench::StepTimes::Compare<EngineScene, RawScene>(measure, "the same queries by hand", Rounds, Steps);
    VeltraneBench::StepTimes::Compare<CrouchedScene, StandingScene>(
        std::to_string(Characters) + " characters at rest under slabs, let up from a crouch",
        "the same standing beside them", Rounds, Steps);
    VeltraneBench::StepTimes::Compare<CarriedScene<true, false>, CarriedScene<false, false>>(
        std::to_string(Characters) + " characters standing idle on platforms of 100 kg", "the platforms alone", Rounds,
        Steps);
    VeltraneBench::StepTimes::Compare<CarriedScene<true, true>, CarriedScene<false, true>>(
        std::to_string(Characters) + " characters standing idle on two crates of 5 kg each", "the crates alone", Rounds,
        Steps);
    VeltraneBench::StepTimes::Compare<HeadScene<true>, HeadScene<false>>(
        std::to_string(Characters) + " characters standing idle with a crate of 5 kg on the head",
        "the crates on the floor beside them", Rounds, Steps);
    return 0;
}
