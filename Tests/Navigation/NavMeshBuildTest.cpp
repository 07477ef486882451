/*
 * Tests how the navigation mesh schedules tile builds: which tiles each Update call takes from the
 * pending list, starts on a thread or finalizes, and in what order. Each test swaps
 * NavMesh::StartThread for one of the thread makers in the anonymous namespace, and each maker but
 * NoThread records its tile in `started`. HeldThread returns a Running thread that never runs, so
 * the test builds the tile itself with Finish. CountedThread and GatedThread start real threads,
 * and the latter holds the build until `go` is set. SetUp empties `started` so each test sees only
 * its own starts, and TearDown releases the shapes the tests made.
 */
#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "Entities/Pivot.h"
#include "Fixtures/NavigationFixture.h"
#include "Navigation/Agent.h"
#include "Navigation/NavPath.h"
#include "Physics/Shape.h"
#include "Foundation/System.h"
#include "Support/Await.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using VeltraneTest::NavigationTest;

namespace
{
    // Tiles handed to a thread maker, in the order the mesh asked for them; shared by every test
    // and emptied in SetUp.
    std::vector<NavTile*> started;

    // Threads that never run: the test builds the tile and says when it has finished.
    Thread* HeldThread(Thread::EntryFunction, Object* tile)
    {
        started.push_back(static_cast<NavTile*>(tile));
        Thread* const thread = new Thread;
        // The thread is never started; the mesh sees the build as under way until Finish marks it
        // Finished.
        thread->state = Thread::Running;
        return thread;
    }

    // A thread that fails to start: the mesh gets null in place of a thread, which the fatal test
    // expects to end the process.
    Thread* NoThread(Thread::EntryFunction, Object*) { return nullptr; }

    // Real threads, each tile they build noted.
    Thread* CountedThread(Thread::EntryFunction entry, Object* tile)
    {
        started.push_back(static_cast<NavTile*>(tile));
        return Thread::Create(entry, tile);
    }

    // Counts tile-update hook calls; the hook is a lambda without captures, so it can only reach a
    // global or static.
    int finalized = 0;

    // Real threads that begin their build only once the test lets them.
    std::atomic<bool> go{false};
    // The mesh's own build entry, saved by GatedThread for GatedBuild; one slot, holding whatever
    // the last call passed.
    Thread::EntryFunction build = nullptr;

    Object* GatedBuild(Object* tile)
    {
        while (!go) std::this_thread::yield();
        return build(tile);
    }

    Thread* GatedThread(Thread::EntryFunction entry, Object* tile)
    {
        build = entry;
        // The thread runs GatedBuild rather than the entry itself, so nothing is built before
        // `go`.
        return Thread::Create(GatedBuild, tile);
    }

    // Copies a tile list into a vector so gtest can compare it element by element, in order.
    std::vector<NavTile*> Listed(const std::list<NavTile*>& tiles) { return {tiles.begin(), tiles.end()}; }
}

class NavMeshBuildTest : public NavigationTest
{
protected:
    // Boxes made by Slab or by a test, released in TearDown; a test that releases one itself pops
    // it first.
    std::vector<Shape*> shapes;

    void SetUp() override
    {
        NavigationTest::SetUp();
        started.clear();
    }

    void TearDown() override
    {
        for (Shape* const shape : shapes) shape->Release();
        NavigationTest::TearDown();
    }

    // A navigation entity: a box w x 1 x d whose top face lies at height 0, centred on (x, z).
    Pivot* Slab(const float x, const float z, const float w, const float d)
    {
        Shape* const box = Shape::Box(0, 0, 0, 0, 0, 0, w, 1, d);
        shapes.push_back(box);
        Pivot* const pivot = Pivot::Create();
        pivot->SetShape(box);
        // Height 1 centred at y = -0.5 puts the top at 0; Slab(0, 10, 60, 20) spans x -30..30 and
        // z 0..20.
        pivot->SetPosition(x, -0.5f, z);
        pivot->SetNavigationMode(true);
        return pivot;
    }

    // The build a held thread stands for, done here.
    void Finish(NavTile* tile)
    {
        // Does on the test's thread what a held thread stands for, then marks it Finished so a
        // later Update finalizes the tile.
        tile->Build();
        tile->thread->state = Thread::Finished;
    }
};

TEST_F(NavMeshBuildTest, EachCallStartsOneTileAndFinishesOneInOrder)
{
    NavTile* const a = mesh->GetTile(16, 16);
    NavTile* const b = mesh->GetTile(2, 30);
    NavTile* const c = mesh->GetTile(16, 17);
    // Three tiles with no geometry, invalidated in the order a, b, c.
    NavMesh::StartThread = HeldThread;
    // Nothing stands there: each tile is cleared in the call that takes it.
    EXPECT_FALSE(mesh->Update());
    for (NavTile* const tile : {a, b, c}) tile->Invalidate();
    EXPECT_TRUE(mesh->Update());
    // a was taken and cleared at once, with no thread started; b and c wait in invalidation order.
    EXPECT_EQ(Listed(mesh->pendingtiles), (std::vector<NavTile*>{b, c}));
    EXPECT_TRUE(mesh->buildingtiles.empty());
    EXPECT_FALSE(a->queued);
    EXPECT_EQ(a->pending, 0);
    EXPECT_TRUE(started.empty());
    // Each call takes one more tile, b and then c; the fourth finds nothing and returns false.
    EXPECT_TRUE(mesh->Update());
    EXPECT_TRUE(mesh->Update());
    EXPECT_FALSE(mesh->Update());
    EXPECT_TRUE(mesh->pendingtiles.empty());
}

TEST_F(NavMeshBuildTest, HooksRunAtEveryFinalizeEvenOfAnEmptyTile)
{
    // Static because the hook lambda captures nothing; reset because a static keeps its value
    // across runs.
    static int calls = 0;
    calls = 0;
    System::AddHook(System::CALLBACK_NAVTILEUPDATE, [](char*) { ++calls; });
    NavTile* const tile = mesh->GetTile(16, 16);
    tile->Invalidate();
    mesh->Update();
    EXPECT_EQ(calls, 1);
    // Finalizing a tile that has polygons runs the hook too.
    BuildTile(tile, {Floor(1, 1, 30, 30)});
    EXPECT_EQ(calls, 2);
    // Hooks belong to System, so the test removes its own before other tests run.
    System::hooks.erase(System::CALLBACK_NAVTILEUPDATE);
}

// As a game makes it: no placement before the world runs, so the gathering's own octree
// placement is the entity's first.
TEST_F(NavMeshBuildTest, ANewFloorBuildsEachTileItCoversOnce)
{
    NavMesh::StartThread = CountedThread;
    finalized = 0;
    System::AddHook(System::CALLBACK_NAVTILEUPDATE, [](char*) { ++finalized; });
    Shape* const box = Shape::Box(0, 0, 0, 0, 0, 0, 10, 1, 10);
    shapes.push_back(box);
    Pivot* const floor = Pivot::Create();
    floor->SetShape(box);
    // The box spans x -3..7 and z 5..15; grown by 1 it crosses x = 0 and so meets one tile on each
    // side.
    floor->SetPosition(2, -0.5f, 10);
    floor->SetNavigationMode(true);
    // Eight world updates give the octree placement and the navigation gathering their turns
    // before Settle.
    for (int step = 0; step < 8; ++step) world->Update();
    Settle();
    System::hooks.erase(System::CALLBACK_NAVTILEUPDATE);
    std::vector<NavTile*> covered;
    // Grown by 1 in x and z, as the mesh grows a box it invalidates.
    AABB grown = floor->aabb;
    grown.min -= Vec3(1, 0, 1);
    grown.max += Vec3(1, 0, 1);
    for (NavTile* const tile : mesh->tiles)
        if (tile->box.IntersectsAABB(grown, 0)) covered.push_back(tile);
    ASSERT_EQ(covered.size(), 2u);
    // In grid order and with no repeats: each covered tile was started exactly once.
    EXPECT_EQ(started, covered);
    EXPECT_EQ(finalized, 2);
    for (NavTile* const tile : covered) EXPECT_GT(PolygonsOf(tile), 0);
}

TEST_F(NavMeshBuildTest, ABoxFloorAcrossTwoTilesIsWalkedEndToEnd)
{
    Slab(0, 10, 60, 20);
    Settle();
    // The slab spans x -30..30, so its polygons fall on both sides of the seam at x = 0.
    for (NavTile* const tile : {mesh->GetTile(15, 16), mesh->GetTile(16, 16)}) EXPECT_GT(PolygonsOf(tile), 0);
    NavPath* const path = mesh->FindPath(Vec3(-27, 0, 10), Vec3(27, 0, 10));
    ASSERT_NE(path, nullptr);
    EXPECT_NEAR(path->points.back().x, 27, 0.01f);
    delete path;
    Agent agent(mesh, Vec3(-27, 0, 10));
    ASSERT_TRUE(agent.SetDestination(27, 0, 10));
    // 1200 steps of 1/60 s, twenty seconds, for the agent to cross the 54 units.
    for (int n = 0; n < 60 * 20; ++n) mesh->UpdateCrowd(1.0f / 60.0f);
    EXPECT_NEAR(agent.position.x, 27, 0.5f);
}

TEST_F(NavMeshBuildTest, AMovedEntityQueuesTheTilesItFedAndThoseOfItsNewPlace)
{
    Pivot* const slab = Slab(0, 10, 60, 20);
    Settle();
    // Copied because the move empties the slab's own list.
    const std::vector<NavTile*> fed = slab->navtiles;
    ASSERT_FALSE(fed.empty());
    for (NavTile* const tile : fed) EXPECT_LE(std::count(fed.begin(), fed.end(), tile), 1);
    // With no thread slots, the pending list can be compared as the invalidations left it.
    mesh->threadlimit = 0;  // nothing leaves the pending list
    slab->SetPosition(100, -0.5f, 100);
    world->UpdateOctree();
    world->UpdateNavigation();
    EXPECT_TRUE(slab->navtiles.empty());
    // The tiles it fed, in its list's order, then in grid order those within a radius of
    // twice the agent's of its new box.
    std::vector<NavTile*> expected = fed;
    // The moved slab spans x 70..130 and z 90..110, far from its old tiles, so none of the new
    // ones repeat the fed ones.
    AABB grown = slab->aabb;
    grown.min -= Vec3(1, 0, 1);
    grown.max += Vec3(1, 0, 1);
    for (NavTile* const tile : mesh->tiles)
        if (tile->box.IntersectsAABB(grown, 0)) expected.push_back(tile);
    EXPECT_GT(expected.size(), fed.size());
    EXPECT_EQ(Listed(mesh->pendingtiles), expected);
}

TEST_F(NavMeshBuildTest, ATileInvalidatedDuringItsBuildIsBuiltAgainAfterIt)
{
    NavMesh::StartThread = HeldThread;
    Slab(16, 16, 4, 4);
    world->UpdateNavigation();
    NavTile* const tile = mesh->GetTile(16, 16);
    ASSERT_EQ(started, std::vector<NavTile*>{tile});
    EXPECT_EQ(Listed(mesh->buildingtiles), std::vector<NavTile*>{tile});
    // The tile took one piece of geometry, the slab, when its build began.
    EXPECT_EQ(tile->geometry.size(), 1u);
    tile->Invalidate();
    // The held build is still Running, so this call neither restarts the tile nor finalizes it.
    EXPECT_FALSE(mesh->Update());  // still building: neither started again nor finished
    EXPECT_EQ(started.size(), 1u);
    EXPECT_FALSE(world->NavMeshFinished());
    Finish(tile);
    EXPECT_TRUE(mesh->Update());
    EXPECT_TRUE(world->NavMeshFinished());
    EXPECT_EQ(tile->thread, nullptr);
    EXPECT_GT(PolygonsOf(tile), 0);
    // The invalidation made during the build queued the tile again, to be taken after finalizing.
    EXPECT_EQ(Listed(mesh->pendingtiles), std::vector<NavTile*>{tile});
    EXPECT_TRUE(mesh->Update());
    EXPECT_EQ(started.size(), 2u);
    // The second build is finished and finalized so that the tile has no thread left at the end.
    Finish(tile);
    mesh->Update();
}

TEST_F(NavMeshBuildTest, NoMoreTilesBuildAtOnceThanTheLimit)
{
    NavMesh::StartThread = HeldThread;
    mesh->threadlimit = 2;
    Slab(16, 16, 4, 4);
    Slab(80, 16, 4, 4);
    Slab(16, 80, 4, 4);
    // Three calls give the mesh the chance to start all three tiles; the limit lets only two
    // start.
    world->UpdateNavigation();
    world->UpdateNavigation();
    world->UpdateNavigation();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(mesh->pendingtiles.size(), 1u);
    Finish(started[0]);
    mesh->Update();  // the finished build leaves the list only after the start phase
    EXPECT_EQ(started.size(), 2u);
    mesh->Update();
    EXPECT_EQ(started.size(), 3u);
    Finish(started[1]);
    Finish(started[2]);
    mesh->Update();
    // Two calls so both finished builds are finalized before the check.
    mesh->Update();
    EXPECT_TRUE(mesh->buildingtiles.empty());
}

TEST_F(NavMeshBuildTest, ABuildThreadThatDoesNotStartIsFatal)
{
    NavMesh::StartThread = NoThread;
    Slab(16, 16, 4, 4);
    // The fatal error ends the process, so the updates run in a child whose exit status and output
    // are checked.
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] {
        world->UpdateNavigation();
        world->UpdateNavigation();
    });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("Error: Error: Navtile has no thread"), std::string::npos);
}

TEST_F(NavMeshBuildTest, TheBuildReadsItsCopyWhileTheSceneEditsAndDropsTheSurface)
{
    // `go` is global and may have been set by an earlier run.
    go = false;
    NavMesh::StartThread = GatedThread;
    Pivot* const slab = Slab(16, 16, 8, 8);
    world->UpdateNavigation();
    NavTile* const tile = mesh->GetTile(16, 16);
    ASSERT_NE(tile->thread, nullptr);
    Surface* const surface = slab->GetShape()->GetSurface();
    EXPECT_EQ(surface->refcount, 2u);  // the shape's and the tile's
    go = true;  // the build runs while the scene changes the surface
    // Lifts every vertex by 100: a build reading the live surface would put its polygons near y =
    // 100.
    for (int v = 0; v < surface->CountVertices(); ++v)
        surface->SetVertexPosition(v, surface->GetVertexPosition(v) + Vec3(0, 100, 0));
    slab->SetShape(nullptr);
    shapes.back()->Release();  // the shape goes, and with it its own reference to the surface
    shapes.pop_back();
    // The tile's reference alone keeps the surface alive for the build.
    EXPECT_EQ(surface->refcount, 1u);
    // Polls Update until the built tile has been finalized and no tile is building.
    ASSERT_TRUE(VeltraneTest::Await([&] {
        mesh->Update();
        return mesh->buildingtiles.empty();
    }));
    const dtMeshTile* const built = mesh->navmesh->getTileAt(16, 16, 0);
    ASSERT_NE(built, nullptr);
    ASSERT_GT(built->header->vertCount, 0);
    // Detour vertices are xyz triples, so 3v + 1 is a height; all near 0 means the build used the
    // positions it held before the edit.
    for (int v = 0; v < built->header->vertCount; ++v) EXPECT_NEAR(built->verts[3 * v + 1], 0, 0.5f);
}
