/*
 * Checks how NavMesh::Create lays out its grid and sets up Recast, Detour and the crowd, how many
 * random draws it makes, and how InvalidateTiles turns a box into queued tiles. Whatever size is
 * passed, the mesh is a 1024-unit cube around the given centre, cut into 32 by 32 tiles 32 units
 * wide, each the full height of the cube. Indices reduces a pending list to (x, z) pairs so the
 * queue order can be compared.
 */
#include <gtest/gtest.h>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <Recast.h>

#include <cstdlib>
#include <vector>

#include "Fixtures/NavigationFixture.h"
#include "Navigation/NavMeshDebugger.h"

using namespace Veltrane;
using VeltraneTest::NavigationTest;

namespace
{
    std::vector<std::pair<int, int>> Indices(const std::list<NavTile*>& tiles)
    {
        std::vector<std::pair<int, int>> result;
        for (NavTile* const tile : tiles) result.emplace_back(tile->x, tile->z);
        return result;
    }
}

TEST(NavMeshCreateTest, AnySizeGivesThe1024CubeAroundTheCentreWithTheBuildConfiguration)
{
    struct Case
    {
        float size;
        Vec3 center;
    };
    // Sizes 1024, 10 and 5000 all yield the same ±512 bounds.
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
        // Tile (3, 17) starts 3 × 32 = 96 and 17 × 32 = 544 units from the minimum corner.
        EXPECT_EQ(inner->box.min.x, mesh->bounds.min.x + 96);
        EXPECT_EQ(inner->box.min.z, mesh->bounds.min.z + 544);
        EXPECT_EQ(mesh->GetTile(31, 31)->box.max, mesh->bounds.max);
        // 32 lies past the last index and -1 before the first, so both give null.
        EXPECT_EQ(mesh->GetTile(32, 0), nullptr);
        EXPECT_EQ(mesh->GetTile(0, -1), nullptr);
        const dtNavMeshParams* const detour = mesh->navmesh->getParams();
        EXPECT_EQ(detour->orig[0], mesh->bounds.min.x);
        EXPECT_EQ(detour->tileWidth, 32.0f);
        // One Detour tile for each of the 32 × 32 grid tiles.
        EXPECT_EQ(detour->maxTiles, 1024);
        EXPECT_EQ(detour->maxPolys, 640);
        delete mesh;
    }

    NavMesh* const mesh = NavMesh::Create(nullptr, 1, 1, 1, 0, 0, 0, 0.5f, 1.8f, 0.5f);
    const rcConfig& config = *mesh->config;
    // 240 cells across a 32-unit tile, about 0.133 units per cell.
    EXPECT_EQ(config.cs, 32.0f / 240);
    EXPECT_EQ(config.ch, 1.0f / 32);
    EXPECT_EQ(config.walkableSlopeAngle, 45.0f);
    EXPECT_EQ(config.walkableHeight, 57);
    EXPECT_EQ(config.walkableClimb, 16);
    EXPECT_EQ(config.walkableRadius, 3);
    EXPECT_EQ(config.maxEdgeLen, 90);
    EXPECT_EQ(config.maxSimplificationError, 1.3f);
    // Region areas are given in cells, as a side squared.
    EXPECT_EQ(config.minRegionArea, 15 * 15);
    EXPECT_EQ(config.mergeRegionArea, 37 * 37);
    EXPECT_EQ(config.maxVertsPerPoly, 6);
    EXPECT_EQ(config.tileSize, 240);
    EXPECT_EQ(config.borderSize, 5);
    // The 240-cell tile plus a 5-cell border on each side gives 250.
    EXPECT_EQ(config.width, 250);
    EXPECT_EQ(config.height, 250);
    EXPECT_EQ(config.detailSampleDist, 1.5f);
    EXPECT_EQ(config.detailSampleMaxError, 0.25f);
    EXPECT_EQ(mesh->tiles.size(), 1024u);

    // The four avoidance presets differ only in their adaptive sampling; the other fields are
    // checked the same for all four.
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
    // Detour reports the crowd's capacity of agent slots here, not the number in use.
    EXPECT_EQ(mesh->crowd->getAgentCount(), 64);
    delete mesh;
}

TEST(NavMeshCreateTest, AMeshDrawsThreeRandomNumbersForEachOfIts1025Drawers)
{
    std::srand(11);
    for (int n = 0; n < 3 * 1025; ++n) std::rand();
    // The value rand gives after 3 × 1025 draws from seed 11; creating a mesh from that seed must
    // leave rand at the same point.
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
    // Repeating the box and invalidating (16, 16) directly add nothing: the queued flag keeps each
    // tile in the list once.
    mesh->InvalidateTiles(box);
    mesh->GetTile(16, 16)->Invalidate();
    EXPECT_EQ(mesh->pendingtiles.size(), 4u);
    EXPECT_TRUE(mesh->GetTile(16, 16)->queued);
    EXPECT_EQ(mesh->GetTile(16, 16)->pending, 1);

    // Grown by 1, this box spans x -4.01..-0.01 and z 0.5..2.5, short of x = 0, so only tile (15,
    // 16) is met.
    box.min = Vec3(-3.01f, 0, 1.5f);
    box.max = Vec3(-1.01f, 0, 1.5f);
    box.Update();
    // List and flags are reset by hand so the second box queues from scratch.
    mesh->pendingtiles.clear();
    for (NavTile* const tile : mesh->tiles) tile->queued = false;
    mesh->InvalidateTiles(box);
    EXPECT_EQ(Indices(mesh->pendingtiles), (std::vector<std::pair<int, int>>{{15, 16}}));
}
