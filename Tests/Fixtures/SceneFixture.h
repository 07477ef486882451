/*
 * Provides test doubles for the physics and entity interfaces, plus the fixture base for scene
 * tests. TestPhysicsDriver hands out TestBody and TestSimulation objects, returns no shapes from
 * every shape factory, and answers collision responses from a table. TestBody keeps the last
 * matrix and collision type it was given and counts frees across all instances. SceneTest needs a
 * current graphics driver and creates a world before each test, then releases it and clears the
 * current world afterwards.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "Entities/Pivot.h"
#include "Graphics/GraphicsDriver.h"
#include "Math/Mat4.h"
#include "Physics/Body.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/Shape.h"
#include "Physics/Simulation.h"
#include "World/World.h"

namespace VeltraneTest
{
    // A body that records what the entity tells it.
    class TestBody : public Veltrane::Body
    {
    public:
        // The count of Free calls is shared by every TestBody and kept across tests; nothing shown
        // resets it, so tests compare it before and after.
        static int freed;
        Veltrane::Mat4 matrix;
        // The number of SetMatrix calls, alongside the last matrix passed.
        int matrixcalls = 0;
        void SetMatrix(const Veltrane::Mat4& m) override
        {
            matrix = m;
            ++matrixcalls;
        }
        void SetScale(const Veltrane::Vec3&) override {}
        // Stores the type in the inherited field so that reads through Body see it.
        void SetCollisionType(const int type) override { collisiontype = type; }
        void UpdateJointState() override {}
        void SetFriction(const float, const float) override {}
        Veltrane::Vec2 GetFriction() override { return Veltrane::Vec2(); }
        Veltrane::Vec3 GetOmega() override { return Veltrane::Vec3(); }
        Veltrane::Vec3 GetVelocity() override { return Veltrane::Vec3(); }
        void SetGravityMode(const bool) override {}
        void SetSweptCollisionMode(const bool) override {}
        bool GetSweptCollisionMode() override { return false; }
        void AddForce(const Veltrane::Vec3&) override {}
        void AddTorque(const Veltrane::Vec3&) override {}
        bool Awake() override { return false; }
        bool Active() override { return false; }
        void SetShape(Veltrane::Shape*, const Veltrane::Mat4&) override {}
        void SetMass(const float) override {}
        void SetVelocity(const float, const float, const float) override {}
        void SetOmega(const float, const float, const float) override {}
        void PullToward(const Veltrane::Vec3&, const float) override {}
        void TurnToward(const Veltrane::Quat&, const float) override {}
        // Counts the free and then deletes the body itself, so the body must come from new, as
        // CreateBody makes it, and must not be touched afterwards.
        void Free() override
        {
            ++freed;
            delete this;
        }
    };
    // An inline definition lets the static live in a header included by many test files.
    inline int TestBody::freed = 0;

    class TestSimulation : public Veltrane::Simulation
    {
    public:
        int updates = 0;
        // Counts updates so tests can check how often the world stepped the simulation.
        void Update() override { ++updates; }
        void StepLibrary() override {}
    };

    // Answers collision responses from a table; a pair it lacks gives 0 (none).
    class TestPhysicsDriver : public Veltrane::PhysicsDriver
    {
    public:
        // Keys must be stored with the smaller id first: GetCollisionResponse looks pairs up
        // through std::minmax, so a key such as {5, 2} is never found.
        std::map<std::pair<int, int>, int> responses;

        // Returns a new TestBody; it is released through Free, which deletes it.
        Veltrane::Body* CreateBody() override { return new TestBody; }
        Veltrane::Simulation* CreateSimulation() override { return new TestSimulation; }
        // Every shape factory returns nullptr, so code under test must cope with having no shape.
        Veltrane::Shape* CreateShapeBox(float, float, float, float, float, float, float, float, float) override
        {
            return nullptr;
        }
        Veltrane::Shape* CreateShapeCylinder(float, float, float, float, float, float, float, float, float) override
        {
            return nullptr;
        }
        Veltrane::Shape* CreateShapeCone(float, float, float, float, float, float, float, float, float) override
        {
            return nullptr;
        }
        Veltrane::Shape* CreateShapeSphere(float, float, float, float, float, float, float, float, float) override
        {
            return nullptr;
        }
        Veltrane::Shape* CreateShape() override { return nullptr; }
        Veltrane::Shape* CreateShapeConvexHull(Veltrane::Surface*, Veltrane::Shape*) override { return nullptr; }
        Veltrane::Shape* CreateShapePolyMesh(Veltrane::Surface*, Veltrane::Shape*) override { return nullptr; }
        Veltrane::Shape* CreateShapeConvexDecomposition(Veltrane::Surface*) override { return nullptr; }
        int GetCollisionResponse(const int a, const int b) override
        {
            // Setting responses[{2, 5}] = 1 makes both (5, 2) and (2, 5) answer 1.
            const auto it = responses.find(std::minmax(a, b));
            return it == responses.end() ? 0 : it->second;
        }
    };

    class TestShape : public Veltrane::Shape
    {
    public:
        // Reload always succeeds, and Copy yields no asset.
        bool Reload(const int) override { return true; }
        Veltrane::Asset* Copy() override { return nullptr; }
        void Finalize() override {}
        bool Pick(const Veltrane::Vec3&, const Veltrane::Vec3&, Veltrane::PickInfo&, const Veltrane::Vec3&,
                  const bool) override
        {
            return false;
        }
        bool ConvexCast(Veltrane::Shape*, const Veltrane::Vec3&, const Veltrane::Vec3&, Veltrane::PickInfo&,
                        const bool) override
        {
            return false;
        }
        Veltrane::Surface* ExtractSurface(const Veltrane::AABB&) override { return nullptr; }
        void AddConvexHull(const std::vector<Veltrane::Vec3>&) override {}
        void AddPolyMesh(const std::vector<Veltrane::Vec3>&, const std::vector<int>&) override {}
    };

    // An entity kind that answers the class id it is given: the octree files point and
    // spot lights apart.
    class TestKind : public Veltrane::Entity
    {
    public:
        explicit TestKind(const int id = 0) { classid = id; }
        // Copies and instances keep the class id and ignore the flag.
        Veltrane::Entity* Copy(const bool) override { return new TestKind(classid); }
        Veltrane::Entity* Instance(const bool) override { return new TestKind(classid); }
    };

    // Uses non-fatal expectations, so a mismatch on one axis still reports the other two.
    inline void ExpectNear(const Veltrane::Vec3& actual, const Veltrane::Vec3& expected, const float tolerance = 1e-4f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }

    // Compares entity pointers by identity in a linear scan of the list's items.
    inline bool Contains(Veltrane::EntityList& list, Veltrane::Entity* entity)
    {
        for (Veltrane::Entity* const item : list.items)
            if (item == entity) return true;
        return false;
    }

    // Each test gets a fresh current world on the graphics driver.
    class SceneTest : public ::testing::Test
    {
    protected:
        Veltrane::World* world = nullptr;

        void SetUp() override
        {
            // A failed assertion leaves world null and ends SetUp, and TearDown then skips
            // Release.
            ASSERT_NE(Veltrane::GraphicsDriver::GetCurrent(), nullptr);
            world = Veltrane::World::Create();
        }

        void TearDown() override
        {
            if (world) world->Release();
            // Clears the current world so the next test starts without one.
            Veltrane::World::SetCurrent(nullptr);
        }

        static Veltrane::Pivot* At(const float x, const float y, const float z, Veltrane::Entity* parent = nullptr)
        {
            Veltrane::Pivot* const pivot = Veltrane::Pivot::Create(parent);
            pivot->SetPosition(x, y, z, true);
            return pivot;
        }
    };
}
