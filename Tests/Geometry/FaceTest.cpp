/*
 * Tests single faces of a hull: growing a loop, building its plane and fan surface, inverting it,
 * texture mapping by dominant axis, and how edits reach the surfaces built from it. Each test gets
 * a fresh empty hull with the current driver; faces are added to it, and TearDown releases it.
 * Square builds a ready face: plane first, then surface. The lightmap and pick tests check
 * reference counts and how records are cleared when a surface or hull is freed.
 */
#include <gtest/gtest.h>

#include "Geometry/ConvexHull.h"
#include "Geometry/Face.h"
#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsSupport.h"
#include "Graphics/Texture.h"

using namespace Veltrane;

class FaceTest : public ::testing::Test
{
protected:
    // Made new in SetUp for each test and released in TearDown; the pick test swaps in a new one
    // so TearDown still has one to release.
    ConvexHull* hull = nullptr;

    void SetUp() override
    {
        ASSERT_NE(VeltraneTest::StartDriver(), nullptr);
        hull = ConvexHull::Create();
        hull->driver = GraphicsDriver::GetCurrent();
    }

    void TearDown() override { hull->Release(); }

    // A square of side 2 around the origin in the plane through the given axes, with a
    // loop running counter-clockwise seen from `normal`.
    Face* Square(const Vec3& normal)
    {
        // a is an axis not along the normal, and b = normal × a completes the frame. For normal
        // (0, 0, 1): a = (1, 0, 0), b = (0, 1, 0), giving corners (1, 1), (−1, 1), (−1, −1), (1,
        // −1) at z = 1.
        const Vec3 a = normal.x != 0 ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        const Vec3 b = normal.Cross(a);
        Face* const face = hull->AddFace();
        for (const Vec3& corner : {a + b, b - a, -a - b, a - b})
            face->AddIndice(hull->AddVertex(corner.x + normal.x, corner.y + normal.y, corner.z + normal.z));
        face->BuildPlane();
        face->BuildSurface(IDENTITY);
        return face;
    }

    static void ExpectCoords(Face* face, const Vec2& expected, const int vertex = 0)
    {
        const Vec2 coords = face->GetVertexTexCoords(vertex);
        EXPECT_FLOAT_EQ(coords.x, expected.x);
        EXPECT_FLOAT_EQ(coords.y, expected.y);
    }
};

TEST_F(FaceTest, LoopPlaneAndFanSurface)
{
    for (int i = 0; i < 4; ++i) hull->AddVertex(static_cast<float>(i % 2), static_cast<float>(i / 2), 0);
    Face* const face = hull->AddFace();
    // AddIndice returns the new loop length.
    EXPECT_EQ(face->AddIndice(0), 1);
    EXPECT_EQ(face->AddIndice(1), 2);
    face->BuildPlane();
    // Two corners enclose no area, so the plane normal is zero and the surface gets vertices but
    // no triangles.
    EXPECT_EQ(face->plane.GetNormal(), Vec3(0, 0, 0));
    face->BuildSurface(IDENTITY);
    EXPECT_EQ(face->surface->CountVertices(), 2);
    EXPECT_EQ(face->surface->CountTriangles(), 0);

    EXPECT_EQ(face->AddIndice(3), 3);
    EXPECT_EQ(face->AddIndice(2), 4);
    // One lightmap coordinate sets only vertex 0's second texture set.
    face->lightmapcoords = {Vec2(0.25f, 0.5f)};
    face->BuildPlane();
    face->BuildSurface(IDENTITY);
    EXPECT_EQ(face->surface->CountVertices(), 4);
    EXPECT_EQ(face->surface->CountTriangles(), 2);
    // The loop 0, 1, 3, 2 is fanned from its first entry, so triangle 1 is loop positions (0, 2,
    // 3).
    EXPECT_EQ(face->surface->GetTriangleVertex(1, 1), 2);
    EXPECT_EQ(face->surface->GetTriangleVertex(1, 2), 3);
    EXPECT_FLOAT_EQ(face->surface->GetVertexTexCoords(0, 1).x, 0.25f);
    EXPECT_EQ(face->surface->GetVertexNormal(3), face->plane.GetNormal());

    Face* const reversed = hull->AddFace();
    for (const int corner : {3, 2, 1, 0}) reversed->AddIndice(corner);
    reversed->Invert();
    EXPECT_EQ(reversed->indices, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(reversed->ContainsVertex(0), 0);
}

TEST_F(FaceTest, MappingFollowsTheDominantWorldAxis)
{
    Face* const up = Square(Vec3(0, 0, 1));
    const Vec3 corner = hull->GetVertexPosition(up->indices[0]);
    // A +z face maps to (−x, −y), with binormal −x and tangent −y. A +y face maps to (x, −z), and
    // a +x face to (z, −y).
    ExpectCoords(up, Vec2(-corner.x, -corner.y));
    EXPECT_EQ(up->surface->GetVertexBinormal(0), Vec3(-1, 0, 0));
    EXPECT_EQ(up->surface->GetVertexTangent(0), Vec3(0, -1, 0));
    Face* const side = Square(Vec3(0, 1, 0));
    const Vec3 sidecorner = hull->GetVertexPosition(side->indices[0]);
    ExpectCoords(side, Vec2(sidecorner.x, -sidecorner.z));
    Face* const front = Square(Vec3(1, 0, 0));
    const Vec3 frontcorner = hull->GetVertexPosition(front->indices[0]);
    ExpectCoords(front, Vec2(frontcorner.z, -frontcorner.y));

    up->SetTextureMappingScale(2, 2);
    up->SetTextureMappingTranslation(0.5f, 0.25f);
    up->BuildTexCoords(IDENTITY);
    // The scale divides positions and the translation shifts them: u = −x/2 − 0.5, v = −y/2 +
    // 0.25. Mapping plane 0 keeps 0.5 in d.
    ExpectCoords(up, Vec2(-corner.x / 2 - 0.5f, -corner.y / 2 + 0.25f));
    EXPECT_EQ(up->GetTextureMappingPlane(0).d, 0.5f);

    // Ties: y over x, z over both.
    up->SetTextureMappingScale(1, 1);
    // The largest normal component picks the axis; the three rows check how equal components are
    // settled.
    for (const auto& [normal, binormal] : {std::make_pair(Vec3(0.6f, 0.6f, 0.5f), Vec3(1, 0, 0)),
                                          std::make_pair(Vec3(0.6f, 0.5f, 0.6f), Vec3(-1, 0, 0)),
                                          std::make_pair(Vec3(0.6f, 0.6f, 0.6f), Vec3(-1, 0, 0))})
    {
        up->plane = Plane(normal.x, normal.y, normal.z, 0);
        up->BuildTexCoords(IDENTITY);
        EXPECT_EQ(up->surface->GetVertexBinormal(0), binormal);
    }
}

TEST_F(FaceTest, EditsReachEverySurfaceOfTheFace)
{
    ConvexHull* const box = ConvexHull::Box(2, 2, 2);
    box->driver = GraphicsDriver::GetCurrent();
    box->BuildSurfaces(IDENTITY);
    box->BuildVisibleSurfaces();
    Face* const face = box->GetFace(3);
    // Edits by loop position reach the solid and visible surfaces at that position plus the face's
    // offset into each.
    face->SetVertexTexCoords(1, 7, 8, 0);
    face->SetVertexNormal(1, 0, 0, 5);
    EXPECT_FLOAT_EQ(face->GetVertexTexCoords(1).x, 7);
    EXPECT_FLOAT_EQ(box->solidsurface->GetVertexTexCoords(1 + face->solidsurfaceoffset).y, 8);
    EXPECT_EQ(box->visiblesurfaces[0]->GetVertexNormal(1 + face->visiblesurfaceoffset), Vec3(0, 0, 5));
    box->Release();
}

// The face's own surface carries the lightmap, which is what draws it: the face and the
// surface hold one reference each, through a rebuild of the surface too.
TEST_F(FaceTest, LightmapIsCountedAndCopiesLeaveItOut)
{
    Face* const face = Square(Vec3(0, 0, 1));
    Texture* const texture = GraphicsDriver::GetCurrent()->CreateTexture();
    face->SetLightmap(texture);
    face->SetLightmap(texture);
    EXPECT_EQ(face->surface->lightmap, texture);
    // Three references: the test's own, the face's and the surface's. The second SetLightmap with
    // the same texture adds none, and neither does rebuilding the surface.
    EXPECT_EQ(texture->GetRefCount(), 3u);
    face->BuildSurface(IDENTITY);
    EXPECT_EQ(face->surface->lightmap, texture);
    EXPECT_EQ(texture->GetRefCount(), 3u);
    face->lightmapcoords = {Vec2(1, 1)};
    face->SetSmoothGroups(3);
    // The copy keeps the loop and smoothing groups, but not the lightmap or its coordinates. It
    // builds its own surface and belongs to no visible surface.
    Face* const copy = face->Copy();
    EXPECT_EQ(copy->GetLightmap(), nullptr);
    EXPECT_EQ(copy->surface->lightmap, nullptr);
    EXPECT_TRUE(copy->lightmapcoords.empty());
    EXPECT_EQ(copy->GetSmoothGroups(), 3);
    EXPECT_EQ(copy->indices, face->indices);
    EXPECT_NE(copy->surface, face->surface);
    EXPECT_EQ(copy->visiblesurfaceindex, -1);
    delete copy;
    face->SetLightmap(nullptr);
    EXPECT_EQ(face->surface->lightmap, nullptr);
    // Clearing the lightmap drops the face's and the surface's references together.
    EXPECT_EQ(texture->GetRefCount(), 1u);
    texture->Release();
}

TEST_F(FaceTest, PickRecordsForgetDyingFacesAndSurfaces)
{
    PickInfo pick;
    pick.face = Square(Vec3(0, 0, 1));
    Surface* const surface = Surface::Create();
    pick.surface = surface;
    surface->Release();
    // Releasing the surface cleared the record's pointer to it.
    EXPECT_EQ(pick.surface, nullptr);
    // Releasing the hull frees its faces, which clears the record's face pointer.
    hull->Release();
    hull = ConvexHull::Create();
    EXPECT_EQ(pick.face, nullptr);
}
