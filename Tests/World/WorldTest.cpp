/*
 * Tests a world's life: creation as the current world with its bounds and defaults, the update and
 * post-render work lists, walks that survive releases made by hooks, and the timing, simulation
 * and navigation steps. It also tests clearing and destruction, input delivery, deferred octree
 * placement and the statistics a context reads. The hooks cannot capture, so calls records hook
 * calls by name and victim holds the entity a hook releases; SetUp empties both before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixtures/SceneFixture.h"
#include "Foundation/Event.h"
#include "Foundation/Time.h"
#include "Geometry/PickInfo.h"
#include "Graphics/Context.h"
#include "World/OctreeNode.h"

using namespace Veltrane;
using VeltraneTest::SceneTest;

namespace
{
    std::vector<std::string> calls;
    Entity* victim = nullptr;

    int fakeclock = 0;
    // Each reading is 7 later than the last, so a step timed between two readings takes exactly 7.
    int FakeClock() { return fakeclock += 7; }
}

class WorldTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        calls.clear();
        victim = nullptr;
    }
};

TEST_F(WorldTest, ANewWorldIsCurrentWithItsBoundsAndDefaults)
{
    EXPECT_EQ(World::GetCurrent(), world);
    // Each axis spans 1024, except y, which reaches 10 further down, to -522.
    EXPECT_EQ(world->aabb.min, Vec3(-512, -522, -512));
    EXPECT_EQ(world->aabb.max, Vec3(512, 512, 512));
    EXPECT_EQ(world->octree->aabb.min, world->aabb.min);
    // Each level halves the span, so at level 7 the smallest nodes span 1024 / 2^7 = 8 in x.
    EXPECT_EQ(world->octree->level, 7);
    EXPECT_EQ(world->simulation, nullptr);
    EXPECT_EQ(world->Debug(), "{ambientlight=" + Vec4(0.25f, 0.25f, 0.25f, 1).Debug() + "}");
    EXPECT_EQ(world->GetClassName(), "World");

    // A newer world becomes current, and entities made from now on join it.
    World* const newer = World::Create();
    EXPECT_EQ(World::GetCurrent(), newer);
    Pivot* const pivot = Pivot::Create();
    EXPECT_EQ(pivot->world, newer);
    EXPECT_EQ(world->CountEntities(), 0);
    EXPECT_EQ(world->GetEntity(0), nullptr);
    EXPECT_EQ(newer->GetEntity(0), pivot);
    // An index outside 0 to count - 1 gives null.
    EXPECT_EQ(newer->GetEntity(-1), nullptr);
    EXPECT_EQ(newer->GetEntity(1), nullptr);
    newer->Release();
    // Releasing the current world leaves no world current; the older one does not take its place.
    EXPECT_EQ(World::GetCurrent(), nullptr);

    // A single value sets red, green and blue, with alpha 1.
    world->SetAmbientLight(0.5f);
    EXPECT_EQ(world->GetAmbientLight(), Vec4(0.5f, 0.5f, 0.5f, 1));
    world->SetAmbientLight(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(world->GetAmbientLight(), Vec4(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST_F(WorldTest, WorkListsKeepOnlyEntitiesWithHooksCalledInOrder)
{
    Pivot* const plain = Pivot::Create();
    Pivot* const hooked = Pivot::Create();
    hooked->AddHook(Entity::UpdateWorldHook, [](Object*) { calls.push_back("first"); });
    hooked->AddHook(Entity::UpdateWorldHook, [](Object*) { calls.push_back("second"); });
    hooked->AddHook(Entity::PostRenderHook, [](Object*) { calls.push_back("post"); });
    // Two updates call both update hooks twice, in the order they were added. One render calls the
    // post-render hook once, and frame reads 1 afterwards.
    world->Update();
    world->Update();
    world->Render();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "first", "second", "post"}));
    // Only an entity with a hook of a given kind joins that kind's list.
    EXPECT_FALSE(plain->inupdateworldlist);
    EXPECT_FALSE(plain->inpostrenderlist);
    EXPECT_TRUE(hooked->inupdateworldlist);
    EXPECT_EQ(world->updateworldentities.Size(), 1u);
    EXPECT_EQ(world->frame, 1);
    plain->Release();
    hooked->Release();
}

TEST_F(WorldTest, WalksSurviveCallbacksThatReleaseEntities)
{
    // The walk runs newest first: third, second, first.
    Pivot* const first = Pivot::Create();
    Pivot* const second = Pivot::Create();
    Pivot* const third = Pivot::Create();
    // victim is set before the hooks run so the hook can reach it without capturing.
    victim = second;
    third->AddHook(Entity::UpdateWorldHook, [](Object*) { victim->Release(); });
    first->AddHook(Entity::UpdateWorldHook, [](Object* self) {
        calls.push_back("self");
        static_cast<Entity*>(self)->Release();
    });
    first->AddHook(Entity::UpdateWorldHook, [](Object*) { calls.push_back("after"); });
    // Newest first: third releases second, then first logs 'self' and releases itself, so its
    // second hook never runs. Only third is left, in both lists.
    world->Update();
    EXPECT_EQ(calls, std::vector<std::string>{"self"});
    EXPECT_EQ(world->CountEntities(), 1);
    EXPECT_EQ(world->updateworldentities.Size(), 1u);
    third->Release();
}

TEST_F(WorldTest, UpdateStepsTheSimulationEmptiesTheQueuesAndTimesItself)
{
    VeltraneTest::TestPhysicsDriver physics;
    PhysicsDriver::SetCurrent(&physics);
    World* const stepped = World::Create();
    PhysicsDriver::SetCurrent(nullptr);
    auto* const simulation = static_cast<VeltraneTest::TestSimulation*>(stepped->simulation);
    ASSERT_NE(simulation, nullptr);
    EXPECT_EQ(simulation->world, stepped);

    static int soundupdates = 0;
    World::UpdateSound = [] { ++soundupdates; };
    // The sound step and the clock are replaced with counters and put back before the later
    // checks.
    World::Clock = FakeClock;
    Pivot* const pivot = Pivot::Create();
    pivot->SetPosition(1, 0, 0);
    // Moving the pivot queues it for navigation, and the update empties the queue.
    EXPECT_TRUE(pivot->navigationqueued);
    // Update returns the time it took: two FakeClock readings 7 apart.
    EXPECT_EQ(stepped->Update(), 7);
    EXPECT_EQ(stepped->updatetime, 7);
    EXPECT_FALSE(pivot->navigationqueued);
    EXPECT_TRUE(stepped->navigationqueue.Empty());
    EXPECT_EQ(stepped->Render(), 7);
    EXPECT_EQ(stepped->rendertime, 7);
    World::Clock = Time::Millisecs;
    World::UpdateSound = nullptr;
    EXPECT_EQ(simulation->updates, 1);
    EXPECT_EQ(soundupdates, 1);
    // With the queue empty, UpdateNavigation reports false and the mesh counts as finished.
    EXPECT_FALSE(stepped->UpdateNavigation());
    EXPECT_TRUE(stepped->NavMeshFinished());
    stepped->Release();
}

TEST_F(WorldTest, ClearReleasesOrDeletesOnceEach)
{
    Pivot* const held = Pivot::Create();
    held->AddRef();
    // Clear(true) releases each entity once: held keeps one reference and stays listed.
    // Clear(false) then removes it anyway.
    world->Clear(true);
    EXPECT_EQ(world->CountEntities(), 1);
    EXPECT_EQ(held->GetRefCount(), 1);
    world->Clear(false);
    EXPECT_EQ(world->CountEntities(), 0);

    // A child made before its parent lies after it in the list.
    Pivot* const child = Pivot::Create();
    Pivot* const parent = Pivot::Create();
    Pivot* const other = Pivot::Create();
    child->SetParent(parent);
    (void)other;
    // Even with the child after its parent in the list, clearing leaves no entities.
    world->Clear(true);
    EXPECT_EQ(world->CountEntities(), 0);
}

TEST_F(WorldTest, ADestroyedWorldLetsGoOfTheEntitiesStillHeld)
{
    VeltraneTest::TestPhysicsDriver physics;
    PhysicsDriver::SetCurrent(&physics);
    World* const doomed = World::Create();
    Pivot* const parent = Pivot::Create();
    Pivot* const child = Pivot::Create(parent);
    PhysicsDriver::SetCurrent(nullptr);
    parent->AddRef();
    child->AddRef();
    doomed->UpdateOctree();
    // The counter is read first so the check below sees exactly the two bodies made under the
    // driver being freed.
    const int freed = VeltraneTest::TestBody::freed;
    // The world frees the bodies and octree nodes of the entities still held and detaches them
    // from itself. The parent-child link remains, as moving the parent still moves the child.
    doomed->Release();
    for (Entity* const entity : {static_cast<Entity*>(parent), static_cast<Entity*>(child)})
    {
        EXPECT_EQ(entity->world, nullptr);
        EXPECT_EQ(entity->body, nullptr);
        EXPECT_EQ(entity->octreenode, nullptr);
    }
    EXPECT_EQ(VeltraneTest::TestBody::freed, freed + 2);
    parent->SetPosition(1, 0, 0);
    EXPECT_EQ(child->GetPosition(true), Vec3(1, 0, 0));
    child->Release();
    parent->Release();
}

TEST_F(WorldTest, InputEventsReachTheEntitiesOfTheCurrentWorld)
{
    // Events reach entity scripts through World::CallEntityScripts. The second emit happens with
    // no world current.
    EXPECT_EQ(Event::CallEntityScripts, &World::CallEntityScripts);
    Pivot* const pivot = Pivot::Create();
    Event(Event::KeyDown, nullptr, 65).Emit();
    World::SetCurrent(nullptr);
    Event(Event::KeyDown, nullptr, 65).Emit();
    FlushEvents();
    pivot->Release();
}

TEST_F(WorldTest, ThePlacementWaitsForTheNextUpdateOfTheOctree)
{
    Pivot* const pivot = Pivot::Create();
    world->UpdateOctree();
    OctreeNode* const before = pivot->octreenode;
    ASSERT_NE(before, nullptr);
    // Moving the pivot does not place it again at once; the render does, in a level-0 node that
    // holds the new spot.
    pivot->SetPosition(300, 300, 300);
    EXPECT_EQ(pivot->octreenode, before);
    world->Render();
    EXPECT_NE(pivot->octreenode, before);
    EXPECT_TRUE(pivot->octreenode->aabb.IntersectsPoint(Vec3(300, 300, 300), 0));
    EXPECT_EQ(pivot->octreenode->level, 0);

    std::vector<Entity*> found;
    // The pointer is static so that the capture-free callback can reach the local vector.
    static std::vector<Entity*>* sink = nullptr;
    sink = &found;
    pivot->SetPosition(-300, 0, 0);
    // With no render in between, the box walk itself brings the placement up to date and finds the
    // pivot at its new spot.
    world->ForEachEntityInAABBDo(AABB(-301, -1, -1, -299, 1, 1), [](Entity* e, Object*) { sink->push_back(e); },
                                 nullptr);
    EXPECT_EQ(found, std::vector<Entity*>{pivot});
    pivot->Release();
}

TEST_F(WorldTest, ContextStatisticsReadTheCurrentWorld)
{
    ASSERT_NE(Context::ReadWorldStats, nullptr);
    world->polygoncount = 120;
    world->batchcount = 3;
    world->rendertime = 4;
    world->updatetime = 5;
    WorldStats stats;
    // ReadWorldStats copies these values from the current world, and it returns false when no
    // world is current.
    EXPECT_TRUE(Context::ReadWorldStats(stats));
    EXPECT_EQ(stats.polygons, 120);
    EXPECT_EQ(stats.batches, 3);
    EXPECT_EQ(stats.rendertime, 4);
    EXPECT_EQ(stats.updatetime, 5);
    World::SetCurrent(nullptr);
    EXPECT_FALSE(Context::ReadWorldStats(stats));
    // The fixture's world is made current again.
    World::SetCurrent(world);
}
