#include <gtest/gtest.h>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <Recast.h>

#include <cstdlib>
#include <vector>

#include "Fixtures/NavigationFixture.h"
#include "Foundation/System.h"
#include "Navigation/NavMeshDebugger.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using VeltraneTest::NavigationTest;

namespace
{
    std::vector<NavTile*> started;

    // Threads that never run: the test decides when each build has finished.
    Thread* HeldThread(Thread::EntryFunction, Object* tile)
    {
        started.push_back(static_cast<NavTile*>(tile));
        Thread* const thread = new Thread;
        thread->state = Thread::Running;
        return thread;
    }

    Thread* NoThread(Thread::EntryFunction, Object*) { return nullptr; }

    std::vector<std::pair<int, int>> Indices(const std::list<NavTile*>& tiles)
    {
        std::vector<std::pair<int, int>> result;
        for (NavTile* const tile : tiles) result.emplace_back(tile->x, tile->z);
        return result;
    }
}

class NavMeshProtocolTest : public NavigationTest
{
protected:
    void SetUp() override
    {
        NavigationTest::SetUp();
        started.clear();
        NavMesh::StartThread = HeldThread;
    }

    // Gives a held build its end: the tile is built here, as its thread would.
    void Finish(NavTile* tile)
    {
        tile->Build();
        tile->thread->state = Thread::Finished;
    }
};

TEST(NavMeshCreateTest, AnySizeGivesThe1024CubeAroundTheCentreWithTheBuildConfiguration)
{
    struct Case
    {
        float size;
        Vec3 center;
    };
    for (const Case& c : {Case{1024, Vec3(0, 0, 0)}, Case{10, Vec3(100, -50, 3)}, Case{5000, Vec3(-1, 2, -3)}})
    {
        NavMesh* const mesh =
            NavMesh::Create(nullptr, c.size, c.size * 2, 1, c.center.x, c.center.y, c.center.z, 0.5f, 1.8f, 0.5f);
        EXPECT_EQ(mesh->bounds.min, c.center - Vec3(512, 512, 512));
        EXPECT_EQ(mesh->bounds.max, c.center + Vec3(512, 512, 512));
        const NavTile* const first = mesh->GetTile(0, 0);
        EXPECT_EQ(first->box.min, mesh->bounds.min);
        EXPECT_EQ(first->box.max, Vec3(mesh->bounds.min.x + 32, mesh->bounds.max.y, mesh->bounds.min.z + 32));
        const NavTile* const inner = mesh->GetTile(3, 17);
        EXPECT_EQ(inner->x, 3);
        EXPECT_EQ(inner->z, 17);
        EXPECT_EQ(inner->box.min.x, mesh->bounds.min.x + 96);
        EXPECT_EQ(inner->box.min.z, mesh->bounds.min.z + 544);
        EXPECT_EQ(mesh->GetTile(31, 31)->box.max, mesh->bounds.max);
        EXPECT_EQ(mesh->GetTile(32, 0), nullptr);
        EXPECT_EQ(mesh->GetTile(0, -1), nullptr);
        const dtNavMeshParams* const detour = mesh->navmesh->getParams();
        EXPECT_EQ(detour->orig[0], mesh->bounds.min.x);
        EXPECT_EQ(detour->tileWidth, 32.0f);
        EXPECT_EQ(detour->maxTiles, 1024);
        EXPECT_EQ(detour->maxPolys, 640);
        delete mesh;
    }

    NavMesh* const mesh = NavMesh::Create(nullptr, 1, 1, 1, 0, 0, 0, 0.5f, 1.8f, 0.5f);
    const rcConfig& config = *mesh->config;
    EXPECT_EQ(config.cs, 0.25f);
    EXPECT_EQ(config.ch, 0.25f);
    EXPECT_EQ(config.walkableSlopeAngle, 45.0f);
    EXPECT_EQ(config.walkableHeight, 8);
    EXPECT_EQ(config.walkableClimb, 2);
    EXPECT_EQ(config.walkableRadius, 2);
    EXPECT_EQ(config.maxEdgeLen, 48);
    EXPECT_EQ(config.maxSimplificationError, 1.3f);
    EXPECT_EQ(config.minRegionArea, 64);
    EXPECT_EQ(config.mergeRegionArea, 400);
    EXPECT_EQ(config.maxVertsPerPoly, 6);
    EXPECT_EQ(config.tileSize, 128);
    EXPECT_EQ(config.borderSize, 3);
    EXPECT_EQ(config.width, 134);
    EXPECT_EQ(config.height, 134);
    EXPECT_EQ(config.detailSampleDist, 1.5f);
    EXPECT_EQ(config.detailSampleMaxError, 0.25f);
    EXPECT_EQ(mesh->tiles.size(), 1024u);

    const unsigned char shapes[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int n = 0; n < 4; ++n)
    {
        const dtObstacleAvoidanceParams* const set = mesh->crowd->getObstacleAvoidanceParams(n);
        EXPECT_EQ(set->velBias, 0.5f);
        EXPECT_EQ(set->adaptiveDivs, shapes[n][0]);
        EXPECT_EQ(set->adaptiveRings, shapes[n][1]);
        EXPECT_EQ(set->adaptiveDepth, shapes[n][2]);
        EXPECT_EQ(set->weightDesVel, 2.0f);  // the rest as the crowd set it up
    }
    EXPECT_EQ(mesh->crowd->getAgentCount(), 64);
    delete mesh;
}

TEST(NavMeshCreateTest, AMeshDrawsThreeRandomNumbersForEachOfIts1025Drawers)
{
    std::srand(11);
    for (int n = 0; n < 3 * 1025; ++n) std::rand();
    const int next = std::rand();
    std::srand(11);
    NavMesh* const mesh = NavMesh::Create(nullptr, 1, 1, 1, 0, 0, 0, 0.5f, 1.8f, 0.5f);
    EXPECT_EQ(std::rand(), next);
    EXPECT_EQ(mesh->debugger->color.w, 0.5f);
    delete mesh;
}

TEST_F(NavigationTest, InvalidationQueuesTheTilesOfTheGrownBoxOnceInGridOrder)
{
    // Tile (16, 16) starts at x = 0, z = 0. The box grows by 1 in x and z: its edge at
    // -1 reaches x = 0 (closed intervals); at -1.01 it would not.
    AABB box;
    box.min = Vec3(-3, 500, -3);
    box.max = Vec3(-1, 511, -1);
    box.Update();
    mesh->InvalidateTiles(box);
    EXPECT_EQ(Indices(mesh->pendingtiles),
              (std::vector<std::pair<int, int>>{{15, 15}, {15, 16}, {16, 15}, {16, 16}}));
    mesh->InvalidateTiles(box);
    mesh->GetTile(16, 16)->Invalidate();
    EXPECT_EQ(mesh->pendingtiles.size(), 4u);
    EXPECT_TRUE(mesh->GetTile(16, 16)->queued);
    EXPECT_EQ(mesh->GetTile(16, 16)->pending, 1);

    box.min = Vec3(-3.01f, 0, 1.5f);
    box.max = Vec3(-1.01f, 0, 1.5f);
    box.Update();
    mesh->pendingtiles.clear();
    for (NavTile* const tile : mesh->tiles) tile->queued = false;
    mesh->InvalidateTiles(box);
    EXPECT_EQ(Indices(mesh->pendingtiles), (std::vector<std::pair<int, int>>{{15, 16}}));
}

TEST_F(NavMeshProtocolTest, EachCallStartsOneTileAndFinishesOneInOrder)
{
    NavTile* const a = mesh->GetTile(16, 16);
    NavTile* const b = mesh->GetTile(2, 30);
    NavTile* const c = mesh->GetTile(16, 17);
    // Geometry must be found by the world's gathering: without it a tile is cleared.
    EXPECT_FALSE(mesh->Update());
    for (NavTile* const tile : {a, b, c}) tile->Invalidate();
    EXPECT_TRUE(mesh->Update());
    EXPECT_EQ(Indices(mesh->pendingtiles), (std::vector<std::pair<int, int>>{{2, 30}, {16, 17}}));
    EXPECT_TRUE(mesh->buildingtiles.empty());  // nothing stands there: no thread
    EXPECT_FALSE(a->queued);
    EXPECT_EQ(a->pending, 0);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(mesh->Update());
    EXPECT_TRUE(mesh->Update());
    EXPECT_FALSE(mesh->Update());
    EXPECT_TRUE(mesh->pendingtiles.empty());
}

TEST_F(NavMeshProtocolTest, AThreadThatCouldNotStartEndsTheNextUpdate)
{
    NavMesh::StartThread = NoThread;
    NavTile* const tile = mesh->GetTile(16, 16);
    tile->Invalidate();
    mesh->pendingtiles.remove(tile);
    mesh->buildingtiles.push_back(tile);
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] { mesh->Update(); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("Error: Error: Navtile has no thread"), std::string::npos);
    mesh->buildingtiles.clear();
}

TEST_F(NavMeshProtocolTest, HooksRunAtEveryFinalizeEvenOfAnEmptyTile)
{
    static int calls = 0;
    calls = 0;
    System::AddHook(System::CALLBACK_NAVTILEUPDATE, [](char*) { ++calls; });
    NavTile* const tile = mesh->GetTile(16, 16);
    tile->Invalidate();
    mesh->Update();
    EXPECT_EQ(calls, 1);
    BuildTile(tile, {Floor(1, 1, 30, 30)});
    EXPECT_EQ(calls, 2);
    System::hooks.erase(System::CALLBACK_NAVTILEUPDATE);
}
