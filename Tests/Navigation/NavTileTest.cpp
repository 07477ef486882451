#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Fixtures/NavigationFixture.h"
#include "Math/Triangle.h"
#include "Navigation/NavMeshDebugger.h"
#include "Navigation/NavPath.h"
#include "Support/LogCapture.h"

using namespace Veltrane;
using VeltraneTest::NavigationTest;

namespace
{
    // A square of 20 units rising by `degrees` along x from (4, 0, 4), as two triangles
    // whose normal leans towards -x; upward unless `down`.
    std::vector<Vec3> Ramp(const float degrees, const bool down = false)
    {
        const double radians = degrees * 3.14159265358979323846 / 180.0;
        const float run = static_cast<float>(20 * std::cos(radians));
        const float rise = static_cast<float>(20 * std::sin(radians));
        const Vec3 a(4, 0, 4), b(4, 0, 24), c(4 + run, rise, 4), d(4 + run, rise, 24);
        if (down) return {a, c, b, c, d, b};
        return {a, b, c, c, b, d};
    }
}

TEST_F(NavigationTest, WalkableBelow45DegreesOnlyAndNeverFacingDown)
{
    struct Case
    {
        float degrees;
        bool down;
        bool walkable;
    };
    for (const Case& c : {Case{0, false, true}, Case{44, false, true}, Case{45, false, false},
                          Case{60, false, false}, Case{0, true, false}})
    {
        const std::vector<Vec3> corners = Ramp(c.degrees, c.down);
        EXPECT_EQ(Triangle(corners[0], corners[1], corners[2]).GetNormal().y > 0, !c.down);
        NavTile* const tile = mesh->GetTile(16, 16);
        EXPECT_EQ(BuildTile(tile, {Triangles(corners)}), c.walkable) << c.degrees;
        EXPECT_EQ(PolygonsOf(tile) > 0, c.walkable) << c.degrees;
    }
}

TEST_F(NavigationTest, GeometryWithinTwoRadiiOfTheTileReachesItsHeightfield)
{
    // A floor ending 0.9 units short of tile (16, 16) shapes its border cells but leaves
    // the tile nothing to walk, while the floor's own tile has polygons: the heightfield
    // reads it, the Detour tile keeps to its own box.
    NavTile* const tile = mesh->GetTile(16, 16);
    NavTile* const beside = mesh->GetTile(15, 16);
    Surface* const floor = Floor(-30, 2, -0.9f, 30);
    EXPECT_FALSE(BuildTile(tile, {floor}));
    EXPECT_TRUE(BuildTile(beside, {floor}));
    const dtMeshTile* const built = mesh->navmesh->getTileAt(15, 16, 0);
    EXPECT_EQ(built->header->bmin[0], -32.0f);
    EXPECT_EQ(built->header->bmax[0], 0.0f);
    EXPECT_EQ(built->header->bmin[1], -512.0f);
}

TEST_F(NavigationTest, ARebuildReplacesTheTileAndAnEmptyOneLosesItsPolygons)
{
    NavTile* const tile = mesh->GetTile(16, 16);
    EXPECT_TRUE(BuildTile(tile, {Floor(1, 1, 30, 30)}));
    EXPECT_TRUE(BuildTile(tile, {Floor(1, 1, 30, 30, 2)}));
    EXPECT_EQ(DetourTilesAt(tile), 1);
    EXPECT_NE(tile->tileref, 0u);
    EXPECT_TRUE(tile->geometry.empty());
    EXPECT_EQ(tile->heightfield, nullptr);
    // Geometry that yields no contours: a sliver too small for a region.
    EXPECT_FALSE(BuildTile(tile, {Floor(1, 1, 2, 2)}));
    EXPECT_EQ(DetourTilesAt(tile), 0);
    EXPECT_EQ(tile->tileref, 0u);
    EXPECT_TRUE(tile->GetDebugSurfaces().empty());
}

TEST_F(NavigationTest, ATileWithoutHeightfieldBuildsNothing)
{
    NavTile* const tile = mesh->GetTile(16, 16);
    tile->geometry.emplace_front(Floor(1, 1, 30, 30), Mat4());
    tile->CopyGeometry();
    EXPECT_FALSE(tile->Build());
    EXPECT_EQ(tile->navdata, nullptr);
    tile->Clear();
}

TEST_F(NavigationTest, TheDebugDrawerKeepsFlatWhiteTrianglesOfThePolygons)
{
    NavTile* const tile = mesh->GetTile(16, 16);
    ASSERT_TRUE(BuildTile(tile, {Floor(1, 1, 30, 30, 3)}));
    const std::list<Surface*>& surfaces = tile->GetDebugSurfaces();
    ASSERT_FALSE(surfaces.empty());
    for (Surface* const surface : surfaces)
    {
        EXPECT_EQ(surface->primitivetype, Surface::Triangles);
        ASSERT_GT(surface->CountTriangles(), 0);
        EXPECT_EQ(surface->CountVertices(), 3 * surface->CountTriangles());
        EXPECT_NE(surface->GetMaterial(), nullptr);
        for (int v = 0; v < surface->CountVertices(); ++v)
        {
            EXPECT_NEAR(surface->GetVertexPosition(v).y, 3, 0.5f);
            EXPECT_EQ(surface->GetVertexNormal(v), Vec3(0, 1, 0));
            EXPECT_EQ(surface->GetVertexColor(v), Vec4(1, 1, 1, 1));
        }
    }
}

TEST_F(NavigationTest, TheDrawerKeepsTrianglesAndSplitQuadsButNoPointsOrLines)
{
    NavMeshDebugger drawer;
    VeltraneTest::LogCapture log;
    log.Take();
    for (const duDebugDrawPrimitives kind : {DU_DRAW_POINTS, DU_DRAW_LINES, DU_DRAW_TRIS})
    {
        drawer.begin(kind, 1);
        drawer.vertex(0, 0, 0, 0xff0000ff);
        drawer.vertex(0, 0, 1, 0xff0000ff);
        drawer.vertex(1, 0, 0, 0xff0000ff);
        drawer.end();
    }
    drawer.begin(DU_DRAW_TRIS, 1);
    drawer.end();  // an empty batch is dropped
    EXPECT_EQ(log.Take().size(), 1u);  // the material's loading line, at the first begin
    drawer.begin(DU_DRAW_QUADS, 1);
    const float corners[8][3] = {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {2, 1, 0}, {2, 1, 1}, {3, 1, 1}, {3, 1, 0}};
    const float uv[2] = {0.5f, 0.5f};
    for (int n = 0; n < 8; ++n)
    {
        if (n % 2)
            drawer.vertex(corners[n], 0x80ffffff, uv);
        else
            drawer.vertex(corners[n], 0x80ffffff);
    }
    drawer.end();
    EXPECT_EQ(log.Take(), std::vector<std::string>{"8"});
    ASSERT_EQ(drawer.surfaces.size(), 2u);
    Surface* const triangles = drawer.surfaces.front();
    EXPECT_EQ(triangles->CountTriangles(), 1);
    EXPECT_EQ(triangles->GetVertexNormal(2), Vec3(0, 1, 0));
    Surface* const quads = drawer.surfaces.back();
    EXPECT_EQ(quads->primitivetype, Surface::Triangles);
    ASSERT_EQ(quads->CountTriangles(), 4);
    const int expected[4][3] = {{0, 1, 2}, {2, 3, 0}, {4, 5, 6}, {6, 7, 4}};
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(quads->GetTriangleVertex(t, k), expected[t][k]);
    EXPECT_EQ(quads->GetVertexNormal(0), Vec3(0, 0, 0));
    EXPECT_EQ(quads->GetVertexColor(3), Vec4(1, 1, 1, 1));
    EXPECT_EQ(quads->GetVertexTexCoords(1).x, 0.0f);
    drawer.Clear();
    EXPECT_TRUE(drawer.surfaces.empty());
}
