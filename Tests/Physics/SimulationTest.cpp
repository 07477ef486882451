#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "Entities/Pivot.h"
#include "Fixtures/CollisionListener.h"
#include "Foundation/Time.h"
#include "Physics/Body.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/Simulation.h"
#include "World/World.h"
#include "Fixtures/SceneFixture.h"

using namespace Veltrane;
using VeltraneTest::Heard;
using VeltraneTest::heard;

namespace
{
    // Freeing only leaves the world, as a back end's body does while the library may
    // still hold it; the driver deletes the bodies.
    class KeptBody : public VeltraneTest::TestBody
    {
    public:
        void Free() override { Body::Free(); }
    };

    // Counts library steps by the thread they ran on, and records the contacts it is
    // given as the library would, from the stepping thread.
    class CountingSimulation : public Simulation
    {
    public:
        std::thread::id main = std::this_thread::get_id();
        std::atomic<int> inline_steps{0};
        std::atomic<int> worker_steps{0};
        std::vector<Collision> contacts;
        std::vector<float> interpolations;

        ~CountingSimulation() override { JoinWorker(); }
        void Join() { JoinWorker(); }

        void StepLibrary() override
        {
            ++(std::this_thread::get_id() == main ? inline_steps : worker_steps);
            for (const Collision& c : contacts) RecordCollision(c.first, c.second, c.position, c.normal, c.speed);
        }
        void InterpolateBodies(const float t) override { interpolations.push_back(t); }
    };

    class CountingPhysicsDriver : public VeltraneTest::TestPhysicsDriver
    {
    public:
        std::vector<KeptBody*> bodies;

        ~CountingPhysicsDriver() override
        {
            for (KeptBody* body : bodies) delete body;
        }
        Body* CreateBody() override
        {
            bodies.push_back(new KeptBody);
            return bodies.back();
        }
        Simulation* CreateSimulation() override { return new CountingSimulation; }
    };

    Object::Hook ListenHook() { return VeltraneTest::CollisionListener::Hook(); }

    int physicsupdates = 0;
    void CountUpdatePhysics(Object*) { ++physicsupdates; }

    // The engine clock is set by hand: each update sees exactly the time the case names.
    class SimulationTest : public ::testing::Test
    {
    protected:
        CountingPhysicsDriver driver;
        World* world = nullptr;
        CountingSimulation* simulation = nullptr;

        void SetUp() override
        {
            timeinitialized = true;
            stepmode__ = 0;
            heard.clear();
            physicsupdates = 0;
            PhysicsDriver::SetCurrent(&driver);
            world = World::Create();
            simulation = static_cast<CountingSimulation*>(world->simulation);
        }

        void TearDown() override
        {
            world->Release();
            World::SetCurrent(nullptr);
            PhysicsDriver::SetCurrent(nullptr);
            time__ = 0;
            stepmode__ = 0;
            timeinitialized = false;
        }

        void UpdateAt(const int clock)
        {
            time__ = clock;
            simulation->Update();
        }
    };
}

TEST_F(SimulationTest, TheFirstUpdateBeginsAStepWithoutCatchingUp)
{
    UpdateAt(5016);
    EXPECT_EQ(simulation->stepcounter, 1);
    EXPECT_EQ(simulation->inline_steps, 0);
    EXPECT_EQ(simulation->remainder, 0);
    EXPECT_EQ(simulation->laststeptime, 5016);
    UpdateAt(5016 + 17);
    EXPECT_EQ(simulation->stepcounter, 2);
    EXPECT_EQ(simulation->inline_steps, 0);
    simulation->Join();
    EXPECT_EQ(simulation->worker_steps, 2);
}

TEST_F(SimulationTest, UpdatesStepCatchUpAndCarryByTheClock)
{
    struct Case
    {
        int elapsed;
        double remainder;
        int begun, caughtup;
        double carried;
    };
    const Case cases[] = {
        {10, 0, 0, 0, 0},         // only interpolates
        {15, 0, 0, 0, 0},
        {16, 0, 1, 0, -2 / 3.0},  // due within the clock's millisecond
        {16, 1, 1, 0, 1 / 3.0},   // acc 17: one step finished, one begun
        {17, 0, 1, 0, 1 / 3.0},
        {40, 0, 2, 1, 20 / 3.0},  // d 23.3: one step caught up
        {50, 0, 3, 2, 0},         // three steps' time, within the clock's millisecond
        {70, 0, 4, 3, 10 / 3.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.elapsed);
        CountingSimulation fresh;
        time__ = 1000;
        fresh.Update();
        fresh.remainder = c.remainder;
        time__ = 1000 + c.elapsed;
        fresh.Update();
        EXPECT_EQ(fresh.stepcounter - 1, c.begun);
        EXPECT_EQ(fresh.inline_steps, c.caughtup);
        if (c.begun)
        {
            EXPECT_NEAR(fresh.remainder, c.carried, 1e-9);
        }
    }
}

// The clock's frames come in whole milliseconds (33, 33, 34 at 30 a second; 6 and 7 at
// 144): the steps a world takes keep up with the clock over any run of them, and come
// evenly, two to a frame at 30 and one at 60, stepped or measured, wherever the frames
// begin within a millisecond.
TEST_F(SimulationTest, StepsKeepUpWithTheClockAndComeEvenly)
{
    struct Case
    {
        int ups;
        int stepmode;
        int fewest, most;  // steps an update takes, once the first has begun
    };
    const Case cases[] = {
        {30, 1, 2, 2}, {60, 1, 1, 1}, {144, 1, 1, 1}, {600, 1, 1, 1}, {45, 1, 1, 2},
        {30, 0, 2, 2}, {60, 0, 1, 1}, {144, 0, 0, 1}, {40, 0, 1, 2}, {50, 0, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ups << " a second, stepped " << c.stepmode);
        CountingSimulation fresh;
        stepmode__ = c.stepmode;
        const int frames = 3000;
        int fewest = 1 << 30, most = 0;
        for (int k = 0; k <= frames; ++k)
        {
            const int before = fresh.stepcounter;
            time__ = 1000 + static_cast<int>(std::floor(0.37 + k * 1000.0 / c.ups));
            fresh.Update();
            if (k < 2) continue;
            fewest = std::min(fewest, fresh.stepcounter - before);
            most = std::max(most, fresh.stepcounter - before);
        }
        EXPECT_EQ(fewest, c.fewest);
        EXPECT_EQ(most, c.most);
        // Stepped faster than 60 a second, each update takes one step of 1/60 s.
        const int owed = c.stepmode && c.ups > 60 ? frames : frames * 60 / c.ups;
        EXPECT_NEAR(fresh.stepcounter - 1, owed, 1);
    }
    stepmode__ = 0;
}

TEST_F(SimulationTest, BetweenStepsBodiesAreInterpolatedByTheFractionOfAStep)
{
    UpdateAt(100);
    simulation->interpolations.clear();
    UpdateAt(110);
    ASSERT_EQ(simulation->interpolations.size(), 1u);
    EXPECT_FLOAT_EQ(simulation->interpolations[0], 0.6f);
    UpdateAt(117);
    EXPECT_EQ(simulation->interpolations.back(), 0.0f);
}

TEST_F(SimulationTest, StepModeStepsEveryUpdateWithTheClockStill)
{
    UpdateAt(500);
    stepmode__ = 1;
    for (int n = 0; n < 3; ++n) UpdateAt(500);
    EXPECT_EQ(simulation->stepcounter, 4);
    EXPECT_EQ(simulation->inline_steps, 0);
    simulation->Join();
    EXPECT_EQ(simulation->worker_steps, 4);
}

TEST_F(SimulationTest, EntitiesWithoutUpdatePhysicsLeaveTheListAndHookedOnesAreCalledEachStep)
{
    Pivot* const hooked = Pivot::Create();
    Pivot* const idle = Pivot::Create();
    hooked->AddHook(Entity::UpdatePhysicsHook, CountUpdatePhysics);
    stepmode__ = 1;
    UpdateAt(0);
    UpdateAt(0);
    EXPECT_EQ(physicsupdates, 2);
    EXPECT_FALSE(idle->inupdatephysicslist);
    EXPECT_TRUE(hooked->inupdatephysicslist);
    EXPECT_EQ(world->updatephysicsentities.Size(), 1u);
}

TEST_F(SimulationTest, ContactsReachBothEntitiesHooksWithTheNormalPointingAwayFromEach)
{
    Pivot* const a = Pivot::Create();
    Pivot* const b = Pivot::Create();
    for (Entity* e : {static_cast<Entity*>(a), static_cast<Entity*>(b)})
        e->AddHook(Entity::CollisionHook, ListenHook());
    simulation->contacts.emplace_back(a->body, b->body, Vec3(1, 2, 3), Vec3(0, 1, 0), 4.5f);
    stepmode__ = 1;
    UpdateAt(0);
    EXPECT_TRUE(heard.empty());  // recorded on the worker, reported at the step's end
    UpdateAt(0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].entity, a);
    EXPECT_EQ(heard[0].other, b);
    EXPECT_EQ(heard[0].normal, Vec3(0, 1, 0));
    EXPECT_EQ(heard[1].entity, b);
    EXPECT_EQ(heard[1].other, a);
    EXPECT_EQ(heard[1].normal, Vec3(0, -1, 0));
    for (const Heard& h : heard)
    {
        EXPECT_EQ(h.position, Vec3(1, 2, 3));
        EXPECT_FLOAT_EQ(h.speed, 4.5f);
    }
}

TEST_F(SimulationTest, ARecordWhoseEntityIsGoneReachesNoHook)
{
    Pivot* const a = Pivot::Create();
    Pivot* const b = Pivot::Create();
    a->AddHook(Entity::CollisionHook, ListenHook());
    simulation->contacts.emplace_back(a->body, b->body, Vec3(), Vec3(0, 1, 0), 1.0f);
    stepmode__ = 1;
    UpdateAt(0);
    b->Release();
    UpdateAt(0);
    EXPECT_TRUE(heard.empty());
}

// A pair nobody heard has the rest of its points passed over, but only until somebody is
// called: here the hook of a third entity gives the first one a listener.
TEST_F(SimulationTest, AnUnheardPairIsHeardOnceAHookGivesItAListener)
{
    Pivot* const a = Pivot::Create();
    Pivot* const b = Pivot::Create();
    Pivot* const c = Pivot::Create();
    static Entity* woken;
    woken = a;
    const Simulation::CollisionHook wake = [](Entity*, Entity*, float*, float*, float) {
        woken->AddHook(Entity::CollisionHook, ListenHook());
    };
    c->AddHook(Entity::CollisionHook, reinterpret_cast<Object::Hook>(reinterpret_cast<void (*)()>(wake)));
    for (Pivot* const other : {b, b, c, b, b})
        simulation->contacts.emplace_back(a->body, other->body, Vec3(), Vec3(0, 1, 0), 1.0f);
    stepmode__ = 1;
    UpdateAt(0);
    UpdateAt(0);
    ASSERT_EQ(heard.size(), 2u);
    for (const Heard& h : heard)
    {
        EXPECT_EQ(h.entity, a);
        EXPECT_EQ(h.other, b);
    }
}

TEST(SimulationWorldsTest, TwoWorldsSteppingAtOnceKeepTheirOwnRecords)
{
    CountingPhysicsDriver driver;
    PhysicsDriver::SetCurrent(&driver);
    timeinitialized = true;
    stepmode__ = 1;
    heard.clear();
    World* worlds[2] = {World::Create(), World::Create()};
    Pivot* pairs[2][2];
    for (int w = 0; w < 2; ++w)
    {
        for (Pivot*& p : pairs[w]) p = Pivot::Create();
        pairs[w][0]->AddHook(Entity::CollisionHook, ListenHook());
        auto* const simulation = static_cast<CountingSimulation*>(worlds[w]->simulation);
        for (int n = 0; n < 50; ++n)
            simulation->contacts.emplace_back(pairs[w][0]->body, pairs[w][1]->body, Vec3(), Vec3(), 0.0f);
    }
    for (int n = 0; n < 20; ++n)
        for (World* w : worlds) w->simulation->Update();
    int counts[2] = {0, 0};
    for (const Heard& h : heard)
    {
        const int w = h.entity == pairs[1][0];
        EXPECT_EQ(h.other, pairs[w][1]);
        ++counts[w];
    }
    EXPECT_EQ(counts[0], 50 * 19);
    EXPECT_EQ(counts[1], 50 * 19);
    for (World* w : worlds) w->Release();
    World::SetCurrent(nullptr);
    PhysicsDriver::SetCurrent(nullptr);
    stepmode__ = 0;
    timeinitialized = false;
}
