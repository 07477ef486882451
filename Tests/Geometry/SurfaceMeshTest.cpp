/*
 * Tests surface mesh operations on hand-built geometry: normal smoothing (shared, by position,
 * with a crease angle), welding, unwelding, faceting, flipping, tangents, texture coordinate
 * modes, transforms, appending, picking through pluggable backends, and out-of-range indices.
 * SharedCube, SplitCube, Sphere and Quad fill the fixture's empty surface, and tests call Clear
 * between shapes. Picking uses the static PolyMeshBackend and PickBackend hooks, which the pick
 * test sets and then resets. Fatal index errors run in a child process, so the test process
 * survives them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"
#include "Geometry/Vertex.h"
#include "Geometry/SurfaceFixture.h"
#include "Graphics/VertexArray.h"
#include "Math/Math.h"

using namespace Veltrane;

namespace
{
    // The unit cube's faces, corners counter-clockwise seen from outside; corner 6 is
    // (1, 1, 1) and comes first in each of its three faces.
    const Vec3 Corners[8] = {Vec3(-1, -1, -1), Vec3(1, -1, -1), Vec3(1, -1, 1), Vec3(-1, -1, 1),
                             Vec3(-1, 1, -1),  Vec3(1, 1, -1),  Vec3(1, 1, 1),  Vec3(-1, 1, 1)};
    // Corner 6 is first in faces 1, 3 and 5, so it lies in both fan triangles of each of them.
    const int Faces[6][4] = {{0, 1, 2, 3}, {6, 5, 4, 7}, {0, 3, 7, 4}, {6, 2, 1, 5}, {0, 4, 5, 1}, {6, 7, 3, 2}};

    void ExpectVec(const Vec3& actual, const Vec3& expected, const float tolerance = 1e-5f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }

    void ExpectVec2(const Vec2& actual, const Vec2& expected)
    {
        EXPECT_EQ(actual.x, expected.x);
        EXPECT_EQ(actual.y, expected.y);
    }

    // True only if every component has the same sign, none of them zero.
    bool SameSigns(const Vec3& a, const Vec3& b) { return a.x * b.x > 0 && a.y * b.y > 0 && a.z * b.z > 0; }

    // Counts the calls to MakeShape.
    int made = 0;

    // Shape-making backend that counts each call and returns a plain Object.
    Object* MakeShape(Surface*)
    {
        ++made;
        return new Object;
    }

    // Pick backend that reports a hit on triangle 0 for any segment.
    bool PickShape(Object*, const Vec3&, const Vec3&, PickInfo& pick, const Vec3&, const bool)
    {
        pick.triangle = 0;
        return true;
    }
}

class SurfaceMeshTest : public VeltraneTest::SurfaceFixture
{
protected:
    void SharedCube()
    {
        for (const Vec3& corner : Corners) surface->AddVertex(corner.x, corner.y, corner.z);
        for (const auto& face : Faces)
        {
            // Each face is fanned from its first corner into two triangles over the 8 shared
            // vertices.
            surface->AddTriangle(face[0], face[1], face[2]);
            surface->AddTriangle(face[0], face[2], face[3]);
        }
    }

    // Four vertices per face, each face its own.
    void SplitCube()
    {
        for (const auto& face : Faces)
        {
            const int base = surface->CountVertices();
            for (int corner = 0; corner < 4; ++corner)
                surface->AddVertex(Corners[face[corner]].x, Corners[face[corner]].y, Corners[face[corner]].z);
            surface->AddTriangle(base, base + 1, base + 2);
            surface->AddTriangle(base, base + 2, base + 3);
        }
    }

    // A latitude-longitude sphere of radius 1 with shared vertices and poles.
    void Sphere()
    {
        // 1 + 7 × 12 + 1 = 86 vertices and 12 × (2 + 2 × 6) = 168 triangles.
        const int rings = 8, segments = 12;
        surface->AddVertex(0, 1, 0);
        for (int ring = 1; ring < rings; ++ring)
            for (int segment = 0; segment < segments; ++segment)
            {
                const float lat = ring * 180.0f / rings, lon = segment * 360.0f / segments;
                surface->AddVertex(Math::Sin(lat) * Math::Cos(lon), Math::Cos(lat), Math::Sin(lat) * Math::Sin(lon));
            }
        const int bottom = surface->AddVertex(0, -1, 0);
        // Maps a ring and segment to a vertex index, with segment 12 wrapping to 0: at(1, 12) = 1.
        const auto at = [&](const int ring, const int segment) { return 1 + (ring - 1) * segments + segment % segments; };
        for (int segment = 0; segment < segments; ++segment)
        {
            surface->AddTriangle(0, at(1, segment + 1), at(1, segment));
            surface->AddTriangle(bottom, at(rings - 1, segment), at(rings - 1, segment + 1));
            for (int ring = 1; ring < rings - 1; ++ring)
            {
                surface->AddTriangle(at(ring, segment), at(ring, segment + 1), at(ring + 1, segment + 1));
                surface->AddTriangle(at(ring, segment), at(ring + 1, segment + 1), at(ring + 1, segment));
            }
        }
    }

    void ExpectRadialNormals(const float tolerance)
    {
        for (int vertex = 0; vertex < surface->CountVertices(); ++vertex)
            ExpectVec(surface->GetVertexNormal(vertex), surface->GetVertexPosition(vertex).Normalize(), tolerance);
    }

    void Quad(const float u0, const float u1)
    {
        surface->AddVertex(0, 0, 0, 0, 0, 1, u0, 0);
        surface->AddVertex(1, 0, 0, 0, 0, 1, u1, 0);
        surface->AddVertex(1, 1, 0, 0, 0, 1, u1, 1);
        surface->AddVertex(0, 1, 0, 0, 0, 1, u0, 1);
        surface->AddTriangle(0, 1, 2);
        surface->AddTriangle(0, 2, 3);
    }
};

TEST_F(SurfaceMeshTest, SharedVerticesSumTheirTrianglesNormals)
{
    SplitCube();
    surface->UpdateNormals();
    // vertex / 4 * 2 is the first triangle of the vertex's face; for example vertex 13 is in face
    // 3, whose first triangle is 6.
    for (int vertex = 0; vertex < 24; ++vertex)
        ExpectVec(surface->GetVertexNormal(vertex), surface->GetTriangleNormal(vertex / 4 * 2));

    surface->Clear();
    SharedCube();
    surface->UpdateNormals();
    ExpectVec(surface->GetVertexNormal(6), Vec3(1, 1, 1).Normalize());
    // Corner 1 is in both triangles of the face at +x and in one of each other face.
    ExpectVec(surface->GetVertexNormal(1), Vec3(2, -1, -1).Normalize());
    // Updating the normals does not create a tangent array.
    EXPECT_TRUE(surface->arrays[Surface::Tangent] == nullptr);

    surface->Clear();
    Sphere();
    surface->UpdateNormals();
    ExpectRadialNormals(0.06f);
}

TEST_F(SurfaceMeshTest, PositionModeSmoothsCoincidentVerticesWithinTheTolerance)
{
    SplitCube();
    // Position mode with tolerance 0.01 and crease 180: vertices at one position share a normal,
    // and the vertex count stays 24.
    surface->UpdateNormals(true, 0.01f, 180);
    EXPECT_EQ(surface->CountVertices(), 24);
    for (int vertex = 0; vertex < 24; ++vertex)
    {
        const Vec3 normal = surface->GetVertexNormal(vertex);
        EXPECT_NEAR(normal.Length(), 1, 1e-5);
        EXPECT_TRUE(SameSigns(normal, surface->GetVertexPosition(vertex)));
        for (int other = 0; other < 24; ++other)
        {
            if (surface->GetVertexPosition(other) != surface->GetVertexPosition(vertex)) continue;
            EXPECT_EQ(surface->GetVertexNormal(other), normal);
        }
    }

    // Two triangles at right angles whose meeting vertices lie 0.005 or 0.02 apart.
    for (const float gap : {0.005f, 0.02f})
    {
        surface->Clear();
        surface->AddVertex(0, 0, 0);
        surface->AddVertex(1, 0, 0);
        surface->AddVertex(0, 1, 0);
        surface->AddVertex(gap, 0, 0);
        surface->AddVertex(0, 0, 1);
        surface->AddVertex(1, 0, 0);
        surface->AddTriangle(0, 1, 2);
        surface->AddTriangle(3, 4, 5);
        surface->UpdateNormals(true, 0.01f, 180);
        // Vertices 0 and 3 share a normal only when the gap is under the 0.01 tolerance.
        EXPECT_EQ(surface->GetVertexNormal(0) == surface->GetVertexNormal(3), gap < 0.01f) << gap;
        EXPECT_EQ(surface->GetVertexNormal(1), surface->GetVertexNormal(5));
    }

    surface->Clear();
    Sphere();
    surface->Unweld();
    // Even after Unweld, smoothing by position gives back radial normals.
    surface->UpdateNormals(true, 0.01f, 180);
    ExpectRadialNormals(0.06f);
}

TEST_F(SurfaceMeshTest, CreaseAngleKeepsSharpEdgesAndSmoothsShallowOnes)
{
    SplitCube();
    surface->UpdateNormals(true, 0.01f, 0);
    // A crease angle of 0 keeps every triangle corner apart: 12 × 3 = 36 vertices.
    EXPECT_EQ(surface->CountVertices(), 36);

    surface->Clear();
    SplitCube();
    surface->UpdateNormals(true, 0.01f, 45);
    // The cube's 90° edges exceed 45°, so each face keeps its flat normal over its 4 vertices.
    EXPECT_EQ(surface->CountVertices(), 24);
    for (int triangle = 0; triangle < 12; ++triangle)
        for (int corner = 0; corner < 3; ++corner)
            ExpectVec(surface->GetVertexNormal(surface->GetTriangleVertex(triangle, corner)),
                      surface->GetTriangleNormal(triangle));

    // Every vertex at a corner sums the same records, so they agree and weld again.
    surface->Clear();
    SplitCube();
    surface->UpdateNormals(true, 0.01f, 100);
    // 100° smooths across the 90° edges, and the 24 vertices weld to the 8 corners.
    EXPECT_EQ(surface->CountVertices(), 8);
    for (int vertex = 0; vertex < 8; ++vertex)
        EXPECT_TRUE(SameSigns(surface->GetVertexNormal(vertex), surface->GetVertexPosition(vertex)));

    surface->Clear();
    Sphere();
    surface->UpdateNormals(true, 0.01f, 60);
    ExpectRadialNormals(0.06f);
}

TEST_F(SurfaceMeshTest, OptimizeWeldsMatchingVerticesInOrderOfFirstUse)
{
    surface->AddVertex(5, 5, 5);
    surface->AddVertex(0, 0, 0);
    surface->AddVertex(1, 0, 0);
    surface->AddVertex(0, 0, 0);
    surface->AddTriangle(2, 1, 3);
    // The unused (5, 5, 5) is dropped and the two (0, 0, 0) vertices weld. New numbers follow
    // first use in the triangle (2, 1, 3): (1, 0, 0) becomes 0, and both zeros become 1.
    surface->Optimize(0);
    EXPECT_EQ(surface->CountVertices(), 2);
    EXPECT_EQ(surface->GetVertexPosition(0), Vec3(1, 0, 0));
    EXPECT_EQ(surface->GetTriangleVertex(0, 1), 1);
    EXPECT_EQ(surface->GetTriangleVertex(0, 2), 1);

    surface->Clear();
    surface->AddVertex(0, 0, 0);
    surface->AddVertex(0.0005f, 0, 0);
    surface->AddVertex(0, 0.0005f, 0);
    surface->AddTriangle(0, 1, 2);
    surface->SetVertexBoneWeight(2, 0, 1);
    surface->SetVertexBoneIndice(2, 0, 3);
    surface->Optimize(0.001f);
    // Vertices 0 and 1 lie within 0.001 and weld. Vertex 2 differs in bone data and stays apart,
    // becoming vertex 1 with its bone index 3.
    EXPECT_EQ(surface->CountVertices(), 2);
    EXPECT_EQ(surface->GetVertexBoneIndice(1, 0), 3);
    EXPECT_FLOAT_EQ(surface->GetVertexBoneWeight(1, 0), 1);

    surface->Clear();
    surface->AddVertex(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1);
    surface->AddVertex(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1);
    surface->AddIndice(0);
    surface->AddIndice(1);
    surface->Optimize(2);
    // Tolerance 2 welds the red and blue vertices, and their colours blend to about half in red
    // and blue.
    EXPECT_EQ(surface->CountVertices(), 1);
    const Vec4 color = surface->GetVertexColor(0);
    EXPECT_NEAR(color.x, 0.502, 0.001);
    EXPECT_EQ(color.y, 0);
    EXPECT_NEAR(color.z, 0.502, 0.001);

    surface->Clear();
    surface->AddVertex(0, 0, 0);
    surface->Optimize(0);
    // A vertex that no index uses is dropped.
    EXPECT_EQ(surface->CountVertices(), 0);
}

TEST_F(SurfaceMeshTest, TolerantOrderingsTreatNearValuesAsOneKey)
{
    Surface::UpdateNormalsLinearTolerance = 0.01f;
    // Values within the tolerance compare as neither less, so they sort as one key.
    EXPECT_FALSE(Surface::UpdateNormalsCompare(Vec3(0, 0, 0), Vec3(0.005f, 0, 0)));
    EXPECT_FALSE(Surface::UpdateNormalsCompare(Vec3(0.005f, 0, 0), Vec3(0, 0, 0)));
    EXPECT_TRUE(Surface::UpdateNormalsCompare(Vec3(0, 5, 0), Vec3(1, 0, 0)));
    Surface::OptimizeTolerance = 0.1f;
    Vertex a, b;
    b.position.x = 0.05f;
    EXPECT_FALSE(Surface::OptimizeCompare(a, b));
    EXPECT_FALSE(Surface::OptimizeCompare(b, a));
    b.boneindices.x = 2;
    // A differing bone index makes the order strict in one direction.
    EXPECT_NE(Surface::OptimizeCompare(a, b), Surface::OptimizeCompare(b, a));
}

TEST_F(SurfaceMeshTest, FacetAndUnweldGiveEveryCornerItsOwnVertex)
{
    surface->AddVertex(0, 0, 0, 0, 1, 0);
    surface->AddVertex(1, 0, 0, 0, 1, 0);
    surface->AddVertex(0, 1, 0, 1, 0, 0);
    surface->AddVertex(1, 1, 0, 1, 0, 0);
    surface->AddTriangle(0, 1, 2);
    surface->AddTriangle(2, 1, 3);
    surface->SetVertexTangent(2, 0, 0, 1);
    // Each triangle corner gets its own copy of the vertex, with its normal and tangent. Triangle
    // 1 (2, 1, 3) becomes (3, 4, 5), and vertex 3 carries old vertex 2's data.
    surface->Unweld();
    EXPECT_EQ(surface->CountVertices(), 6);
    EXPECT_EQ(surface->GetVertexNormal(3), Vec3(1, 0, 0));
    EXPECT_EQ(surface->GetVertexTangent(3), Vec3(0, 0, 1));
    EXPECT_EQ(surface->GetTriangleVertex(1, 2), 5);
    // Facet sets each vertex normal to its triangle's normal and drops the tangents.
    surface->Facet();
    EXPECT_EQ(surface->CountVertices(), 6);
    ExpectVec(surface->GetVertexNormal(3), surface->GetTriangleNormal(1));
    EXPECT_EQ(surface->arrays[Surface::Tangent], nullptr);
}

TEST_F(SurfaceMeshTest, FacetPastSixteenBitsWidensTheIndices)
{
    surface->AddVertex(0, 0, 0);
    surface->AddVertex(1, 0, 0);
    surface->AddVertex(0, 1, 0);
    // 21846 × 3 = 65538 corners, more than 16-bit indices can number, so Facet switches to 4-byte
    // indices.
    for (int triangle = 0; triangle < 21846; ++triangle) surface->AddTriangle(0, 1, 2);
    surface->Facet();
    EXPECT_EQ(surface->bytesperindice, 4);
    EXPECT_EQ(surface->CountVertices(), 65538);
    EXPECT_EQ(surface->GetTriangleVertex(21845, 2), 65537);
    EXPECT_EQ(surface->GetTriangleVertex(0, 1), 1);
}

TEST_F(SurfaceMeshTest, FlipNormalsTwiceRestores)
{
    SharedCube();
    surface->UpdateNormals();
    const Vec3 normal = surface->GetVertexNormal(6);
    const int corner = surface->GetTriangleVertex(3, 0);
    // Flipping negates every normal and reverses each triangle's winding, moving its first corner
    // to third; a second flip restores both.
    surface->FlipNormals();
    EXPECT_EQ(surface->GetVertexNormal(6), -normal);
    EXPECT_EQ(surface->GetTriangleVertex(3, 2), corner);
    ExpectVec(surface->GetTriangleNormal(0), Vec3(0, 1, 0));
    surface->FlipNormals();
    EXPECT_EQ(surface->GetVertexNormal(6), normal);
    EXPECT_EQ(surface->GetTriangleVertex(3, 0), corner);
}

TEST_F(SurfaceMeshTest, TangentsFollowTheTextureDirections)
{
    Quad(0, 1);
    // u grows along x and v along y, so the tangent is +x and the binormal +y. Reversing u in the
    // next quad turns the tangent to −x.
    EXPECT_TRUE(surface->UpdateTangentsAndBinormals());
    EXPECT_FALSE(surface->tangentsdirty);
    for (int vertex = 0; vertex < 4; ++vertex)
    {
        ExpectVec(surface->GetVertexTangent(vertex), Vec3(1, 0, 0));
        ExpectVec(surface->GetVertexBinormal(vertex), Vec3(0, 1, 0));
    }
    surface->Clear();
    Quad(1, 0);
    surface->UpdateTangentsAndBinormals();
    ExpectVec(surface->GetVertexTangent(2), Vec3(-1, 0, 0));
    ExpectVec(surface->GetVertexBinormal(2), Vec3(0, 1, 0));
}

TEST_F(SurfaceMeshTest, TextureCoordinateModes)
{
    surface->AddVertex(2, 0, 3);
    surface->AddVertex(-1, 0, 4);
    surface->AddVertex(0, 1, 0);
    surface->AddVertex(1, 0, 0);
    surface->UpdateTexCoords(1, IDENTITY, 1, 1, 0);
    ExpectVec2(surface->GetVertexTexCoords(0), Vec2(2, 3));
    ExpectVec2(surface->GetVertexTexCoords(1), Vec2(-1, 4));
    surface->UpdateTexCoords(5, IDENTITY, 2, 2, 0);
    // Scale 2 doubles the (x, z) pair (2, 3) to (4, 6).
    ExpectVec2(surface->GetVertexTexCoords(0), Vec2(4, 6));
    surface->UpdateTexCoords(3, IDENTITY, 1, 1, 1);
    ExpectVec2(surface->GetVertexTexCoords(2, 1), Vec2(0.5f, 1.0f));
    ExpectVec2(surface->GetVertexTexCoords(3, 1), Vec2(1.0f, 1.5f));
    surface->UpdateTexCoords(4, IDENTITY, 1, 1, 1);
    ExpectVec2(surface->GetVertexTexCoords(2, 1), Vec2(0.5f, 1.0f));
    Mat4 moved;
    moved.t = Vec4(1, 0, 0, 1);
    // Mode 0 with the matrix's translation of 1 in x gives vertex 0 (3, 6).
    surface->UpdateTexCoords(0, moved, 1, 1, 0);
    ExpectVec2(surface->GetVertexTexCoords(0), Vec2(3, 6));

    // Box mapping on the cube: each face its own vertices, by its facing axis.
    surface->Clear();
    SplitCube();
    surface->UpdateNormals();
    // Box mapping, scaled by 0.5, projects each face on the axis its normal is nearest: y faces
    // use (x, z), x faces (z, y), and z faces (x, y).
    surface->UpdateTexCoords(2, IDENTITY, 0.5f, 0.5f, 0);
    EXPECT_EQ(surface->CountVertices(), 24);
    for (int triangle = 0; triangle < 12; ++triangle)
    {
        const Vec3 n = surface->GetTriangleNormal(triangle);
        for (int corner = 0; corner < 3; ++corner)
        {
            const int vertex = surface->GetTriangleVertex(triangle, corner);
            const Vec3 p = surface->GetVertexPosition(vertex) * 0.5f;
            const Vec2 expected = std::fabs(n.y) > 0.5f ? p.xz() : std::fabs(n.x) > 0.5f ? p.zy() : p.xy();
            ExpectVec2(surface->GetVertexTexCoords(vertex), expected);
        }
    }
}

TEST_F(SurfaceMeshTest, TransformsMovePositionsNormalsAndBounds)
{
    surface->AddVertex(0, 0, 0, 0, 0, 1);
    surface->AddVertex(1, 2, 3, 1, 0, 0);
    surface->Translate(1, 0, 0);
    EXPECT_EQ(surface->GetVertexPosition(1), Vec3(2, 2, 3));
    // Translation moves positions and bounds, not normals.
    EXPECT_EQ(surface->GetVertexNormal(1), Vec3(1, 0, 0));
    EXPECT_EQ(surface->GetAABB().min, Vec3(1, 0, 0));
    EXPECT_EQ(surface->GetAABB().max, Vec3(2, 2, 3));
    surface->Scale(2, 2, 2);
    EXPECT_EQ(surface->GetVertexPosition(1), Vec3(4, 4, 6));
    // Scale multiplies normals too, without normalizing them: (0, 0, 1) becomes (0, 0, 2).
    EXPECT_EQ(surface->GetVertexNormal(0), Vec3(0, 0, 2));
    Mat4 rotation;
    rotation.MakeRotation(0, 90, 0);
    const Vec3 before = surface->GetVertexPosition(1);
    surface->Rotate(0, 90, 0);
    ExpectVec(surface->GetVertexPosition(1), rotation * before);
    EXPECT_EQ(surface->arrays[Surface::Tangent], nullptr);
}

TEST_F(SurfaceMeshTest, AddAppendsThroughAMatrix)
{
    surface->AddVertex(0, 0, 0, 0, 1, 0, 0.5f, 0.25f);
    surface->AddVertex(1, 0, 0, 0, 1, 0);
    surface->AddVertex(0, 0, 1, 0, 1, 0);
    surface->AddTriangle(0, 1, 2);
    Surface* const target = Surface::Create();
    for (int vertex = 0; vertex < 10; ++vertex) target->AddVertex(0, 0, 0);
    Mat4 matrix;
    matrix.t = Vec4(0, 5, 0, 1);
    // Appends to the target, offsetting the indices by its 10 vertices. The matrix moves positions
    // by (0, 5, 0) but leaves normals alone.
    surface->Add(target, matrix);
    EXPECT_EQ(surface->CountVertices(), 3);
    EXPECT_EQ(target->CountVertices(), 13);
    EXPECT_EQ(target->GetTriangleVertex(0, 0), 10);
    EXPECT_EQ(target->GetTriangleVertex(0, 2), 12);
    EXPECT_EQ(target->GetVertexPosition(11), Vec3(1, 5, 0));
    EXPECT_EQ(target->GetVertexNormal(11), Vec3(0, 1, 0));
    ExpectVec2(target->GetVertexTexCoords(10), Vec2(0.5f, 0.25f));
    // Appending creates no tangent or colour arrays in the target.
    EXPECT_EQ(target->arrays[Surface::Tangent], nullptr);
    EXPECT_EQ(target->arrays[Surface::Color], nullptr);
    // Adding a surface to itself doubles it, and the copied triangle starts at vertex 3.
    surface->Add(surface, IDENTITY);
    EXPECT_EQ(surface->CountVertices(), 6);
    EXPECT_EQ(surface->GetTriangleVertex(1, 0), 3);
    target->Release();
}

TEST_F(SurfaceMeshTest, PickGoesThroughAShapeMadeOnceUntilTheNextEdit)
{
    PickInfo pick;
    surface->AddVertex(0, 0, 0);
    EXPECT_FALSE(surface->Pick(Vec3(0, 0, 1), Vec3(0, 0, -1), pick));
    EXPECT_EQ(pick.triangle, -1);

    // The backends are static, so they are reset at the end to keep them from reaching other
    // tests.
    Surface::PolyMeshBackend = MakeShape;
    Surface::PickBackend = PickShape;
    made = 0;
    EXPECT_FALSE(surface->Pick(Vec3(0, 0, 1), Vec3(0, 0, -1), pick));
    // With no triangle yet, no shape is made.
    EXPECT_EQ(made, 0);
    surface->AddVertex(1, 0, 0);
    surface->AddVertex(0, 1, 0);
    surface->AddTriangle(0, 1, 2);
    EXPECT_TRUE(surface->Pick(Vec3(0, 0, 1), Vec3(0, 0, -1), pick));
    EXPECT_TRUE(surface->Pick(Vec3(0, 0, 1), Vec3(0, 0, -1), pick));
    // The shape is made once and reused by the second pick.
    EXPECT_EQ(made, 1);
    surface->AddVertex(1, 1, 0);
    // An edit drops the shape, and Update(false) makes it again.
    EXPECT_EQ(surface->pickshape, nullptr);
    surface->Update(false);
    EXPECT_EQ(made, 2);
    EXPECT_NE(surface->pickshape, nullptr);
    Surface::PolyMeshBackend = nullptr;
    Surface::PickBackend = nullptr;
}

TEST_F(SurfaceMeshTest, IndicesPastTheVerticesStopAtTheBanksError)
{
    surface->AddVertex(0, 0, 0);
    surface->AddVertex(1, 0, 0);
    surface->AddVertex(0, 1, 0);
    surface->AddTriangle(0, 1, 2);
    // Index 2 now names vertex 9 of only 3. Each operation reads past the vertex bank, which
    // prints this error and exits its child with status 1.
    surface->SetIndiceVertex(2, 9);
    const std::function<void()> operations[] = {[&] { surface->UpdateTangentsAndBinormals(); },
                                                [&] { surface->UpdateNormals(); },
                                                [&] { surface->Optimize(0); }};
    for (const auto& operation : operations)
    {
        const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild(operation);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, "Error: Illegal bank offset.\n");
    }
}

// Indices after the last whole triangle are no face. The passes that rebuild the arrays
// keep each naming a vertex of its own, unchanged; one that names no vertex yet is left
// as it is, but Unweld, which gives every index its vertex, gives it one of the defaults.
TEST_F(SurfaceMeshTest, IndicesAfterTheLastWholeTriangleStayUsable)
{
    const auto build = [&](const int last) {
        surface->Clear();
        // Ten vertices with distinct y = v² mod 7; vertex 9 sits at (9, 81 mod 7 = 4, 0).
        for (int vertex = 0; vertex < 10; ++vertex) surface->AddVertex(vertex, vertex * vertex % 7, 0, 0, 1, 0);
        for (const int vertex : {0, 1, 2, 9}) surface->AddIndice(vertex);
        surface->SetIndiceVertex(3, last);
    };
    struct Pass
    {
        const char* name;
        std::function<void()> run;
        int vertices;
    };
    const Pass passes[] = {{"Facet", [&] { surface->Facet(); }, 4},
                           {"Unweld", [&] { surface->Unweld(); }, 4},
                           {"Optimize", [&] { surface->Optimize(0); }, 4},
                           {"crease", [&] { surface->UpdateNormals(true, 0.01f, 45); }, 4}};
    for (const Pass& pass : passes)
    {
        build(9);
        pass.run();
        EXPECT_EQ(surface->CountIndices(), 4) << pass.name;
        EXPECT_EQ(surface->CountVertices(), pass.vertices) << pass.name;
        // The trailing index moves to the new vertex 3, still at (9, 4, 0) with its normal, and
        // later passes keep it pointing there.
        EXPECT_EQ(surface->GetIndiceVertex(3), 3) << pass.name;
        EXPECT_EQ(surface->GetVertexPosition(3), Vec3(9, 4, 0)) << pass.name;
        EXPECT_EQ(surface->GetVertexNormal(3), Vec3(0, 1, 0)) << pass.name;
        for (const Pass& later : passes) later.run();
        EXPECT_EQ(surface->GetVertexPosition(surface->GetIndiceVertex(3)), Vec3(9, 4, 0)) << pass.name;

        build(50);
        pass.run();
        const bool unwelded = std::string(pass.name) == "Unweld";
        // Index 50 names no vertex: the rebuilding passes keep only vertices 0 to 2 and leave the
        // index as it is, while Unweld gives it a fourth vertex.
        EXPECT_EQ(surface->CountVertices(), unwelded ? 4 : 3) << pass.name;
        EXPECT_EQ(surface->GetIndiceVertex(3), unwelded ? 3 : 50) << pass.name;
        for (const Pass& later : passes) later.run();
        EXPECT_EQ(surface->GetIndiceVertex(3), 3) << pass.name;
        // After all the passes it names vertex 3, placed at the origin.
        EXPECT_EQ(surface->GetVertexPosition(3), Vec3(0, 0, 0)) << pass.name;
    }
}
