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

    // The faces of a block from (x0, 0, z0) to (x1, top, z1), each a quad of two triangles
    // facing out of it, as a box's shape gives them.
    std::vector<Vec3> Block(const float x0, const float z0, const float x1, const float z1, const float top)
    {
        const Vec3 middle((x0 + x1) / 2, top / 2, (z0 + z1) / 2);
        const auto corner = [&](const int n) { return Vec3(n & 1 ? x1 : x0, n & 2 ? top : 0, n & 4 ? z1 : z0); };
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        std::vector<Vec3> corners;
        for (const auto& face : faces)
        {
            const Vec3 a = corner(face[0]), b = corner(face[1]), c = corner(face[2]), d = corner(face[3]);
            // Wound so that cross(c2 - c1, c0 - c1) points away from the middle.
            const Vec3 normal = (c - b).Cross(a - b);
            if (normal.Dot((a + c) * 0.5f - middle) > 0)
                corners.insert(corners.end(), {a, b, c, a, c, d});
            else
                corners.insert(corners.end(), {a, c, b, a, d, c});
        }
        return corners;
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

// A triangle naming a vertex the surface lacks is dropped, whether its index lies among
// the first eight the check takes at once or in the rest, in either index width.
TEST_F(NavigationTest, TheCopyDropsExactlyTheTrianglesNamingAMissingVertex)
{
    struct Case
    {
        bool wide;
        int bad;  // the triangle whose last corner goes missing
        int vertex;
    };
    for (const Case& c : {Case{false, 1, 6}, Case{false, 4, 65535}, Case{true, 1, 65540}, Case{true, 4, -1}})
    {
        Surface* const surface = Surface::Create();
        made.push_back(surface);
        const int vertices = c.wide ? 65540 : 6;
        for (int v = 0; v < vertices; ++v) surface->AddVertex(static_cast<float>(v), 0, 1);
        const std::vector<int> triangles = {0, 1, vertices - 1, 1, 2, 3, 2, 3, 4, 3, 4, 5, 0, 2, 4};
        for (size_t n = 0; n < triangles.size(); n += 3) surface->AddTriangle(triangles[n], triangles[n + 1], triangles[n + 2]);
        ASSERT_EQ(surface->bytesperindice, c.wide ? 4 : 2);
        surface->SetIndiceVertex(3 * c.bad + 2, c.vertex);
        NavGeom piece(surface, Mat4());
        piece.CopyCorners();
        std::vector<int> kept = triangles;
        kept.erase(kept.begin() + 3 * c.bad, kept.begin() + 3 * c.bad + 3);
        EXPECT_EQ(std::vector<int>(piece.triangles.begin(), piece.triangles.end()), kept) << c.vertex;
        ASSERT_EQ(piece.positions.size(), 3u * vertices);
        EXPECT_EQ(piece.positions[3 * (vertices - 1)], vertices - 1.0f);
        EXPECT_EQ(piece.positions[3 * (vertices - 1) + 2], 1.0f);
        surface->Release();
    }
}

// Recast takes the kept triangles a few hundred at a time: a floor of many more must
// stand whole, whichever batch each part of it came in.
TEST_F(NavigationTest, AFloorOfManySmallTrianglesIsWalkableCornerToCorner)
{
    std::vector<Vec3> corners;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
        {
            const float x0 = 1 + 1.5f * i, z0 = 1 + 1.5f * j, x1 = x0 + 1.5f, z1 = z0 + 1.5f;
            for (const Vec3& v : {Vec3(x0, 0, z0), Vec3(x0, 0, z1), Vec3(x1, 0, z0), Vec3(x1, 0, z0), Vec3(x0, 0, z1),
                                  Vec3(x1, 0, z1)})
                corners.push_back(v);
        }
    ASSERT_TRUE(BuildTile(mesh->GetTile(16, 16), {Triangles(corners)}));
    for (const Vec3& end : {Vec3(29, 0, 29), Vec3(3, 0, 29), Vec3(29, 0, 3), Vec3(16, 0, 16)})
    {
        NavPath* const path = mesh->FindPath(Vec3(3, 0, 3), end);
        ASSERT_NE(path, nullptr) << end.x << ", " << end.z;
        EXPECT_NEAR(path->points.back().x, end.x, 0.01f);
        EXPECT_NEAR(path->points.back().z, end.z, 0.01f);
        delete path;
    }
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

// A step's riser that lies on the line between two rows of cells, where Recast's count of
// the row a face starts in and its clipping of the faces beside it part by a rounding, is
// climbed from the floor in front of it, whichever way it faces: one facing +x or +z filled
// the row in front of it as a wall as high as the step, and walkers stood at the foot of
// stairs rising towards -x or -z.
TEST_F(NavigationTest, AStepWhoseRiserLiesOnALineOfCellsIsClimbedFromEverySide)
{
    struct Way
    {
        const char* name;
        bool alongx;
        float sign;
    };
    for (const Way& way : {Way{"+x", true, 1}, Way{"-x", true, -1}, Way{"+z", false, 1}, Way{"-z", false, -1}})
        for (const float line : {17.2f, 14.8f, 6.0f, 26.0f})
            for (const float riser : {0.3f, 0.45f, 0.5f})
            {
                // A point `along` the way from the riser and `across` it.
                const auto at = [&](const float along, const float across) {
                    const float u = line + way.sign * along, v = 16 + across;
                    return way.alongx ? Vec3(u, 0, v) : Vec3(v, 0, u);
                };
                // The step 4 deep beyond the riser, across the whole floor: no way round it.
                const Vec3 a = at(0, -15), b = at(4, 15);
                Surface* const step = Triangles(
                    Block(std::min(a.x, b.x), std::min(a.z, b.z), std::max(a.x, b.x), std::max(a.z, b.z), riser));
                Surface* const floor = Floor(1, 1, 31, 31);
                // Recast takes the floor after the step, or before it.
                for (const bool floorfirst : {false, true})
                {
                    ASSERT_TRUE(BuildTile(mesh->GetTile(16, 16), floorfirst ? std::vector<Surface*>{step, floor}
                                                                            : std::vector<Surface*>{floor, step}));
                    const Vec3 to = at(1.5f, 0);
                    NavPath* const path = mesh->FindPath(at(-3, 0), Vec3(to.x, riser, to.z));
                    EXPECT_NE(path, nullptr) << "up " << way.name << " onto a step " << riser << " high whose riser is at "
                                             << line << (floorfirst ? ", the floor first" : ", the step first");
                    if (!path) continue;
                    EXPECT_NEAR(path->points.back().y - 1, riser, 0.1f) << way.name << " " << line << " " << riser;
                    delete path;
                }
            }
}
