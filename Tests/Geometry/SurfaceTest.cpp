/*
 * Checks how a Surface stores vertices and indices: arrays are made only when a vertex needs a
 * non-default value, colors are kept as inverted bytes, bone data as bytes, and indices widen from
 * 2 to 4 bytes. It also covers stale bounds, material and pick-shape references, and CopyTo. Each
 * test gets a fresh surface after the graphics driver starts, and TearDown releases whatever the
 * fixture's pointer holds. Failing calls run in a child process so their fatal exit can be checked
 * without ending the test program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Foundation/Bank.h"
#include "Geometry/Surface.h"
#include "Graphics/Batch.h"
#include "Graphics/GraphicsSupport.h"
#include "Graphics/IndiceArray.h"
#include "Graphics/Material.h"
#include "Graphics/VertexArray.h"

using namespace Veltrane;

namespace
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
}

class SurfaceTest : public ::testing::Test
{
protected:
    // TearDown releases this pointer, so a test that releases the surface itself must store a new
    // one here before it returns.
    Surface* surface = nullptr;

    void SetUp() override
    {
        ASSERT_NE(VeltraneTest::StartDriver(), nullptr);
        surface = Surface::Create();
        ASSERT_NE(surface, nullptr);
    }

    void TearDown() override { surface->Release(); }

    // Reads one raw byte of the color bank, laid out as 4 bytes per vertex: vertex 2, component 3
    // reads offset 11. The color array must already exist.
    unsigned char ColorByte(const int vertex, const int component)
    {
        return surface->arrays[Surface::Color]->bank->PeekByte(4 * vertex + component);
    }

    // Same layout for bone weights, one byte per bone for bones 0 to 3; the bone-weight array must
    // already exist.
    unsigned char WeightByte(const int vertex, const int bone)
    {
        return surface->arrays[Surface::BoneWeights]->bank->PeekByte(4 * vertex + bone);
    }

    // Counts the vertex arrays that exist; arrays are created lazily, so this shows which
    // attributes have been stored.
    int ArrayCount()
    {
        int count = 0;
        for (VertexArray* const array : surface->arrays) count += array != nullptr;
        return count;
    }

    void AddVertices(const int count)
    {
        for (int i = 0; i < count; ++i) surface->AddVertex(0, 0, 0);
    }
};

// A new surface has no vertices, draws triangles with 2-byte indices and is first in
// Surface::List. Its first vertex creates only the position array, and getters for absent arrays
// return defaults such as white color and a zero normal.
TEST_F(SurfaceTest, NewSurfaceIsEmptyAndFirstVertexMakesOnlyPositions)
{
    EXPECT_EQ(surface->CountVertices(), 0);
    EXPECT_EQ(surface->CountIndices(), 0);
    EXPECT_EQ(surface->CountTriangles(), 0);
    EXPECT_EQ(surface->primitivetype, Surface::Triangles);
    EXPECT_EQ(surface->bytesperindice, 2);
    EXPECT_EQ(surface->GetClass(), Object::SurfaceClass);
    EXPECT_EQ(surface->GetClassName(), "Surface");
    ASSERT_NE(surface->batch, nullptr);
    EXPECT_EQ(surface->batch->surface, surface);
    EXPECT_EQ(Surface::List.front(), surface);

    EXPECT_EQ(surface->AddVertex(1, 2, 3), 0);
    EXPECT_EQ(ArrayCount(), 1);
    EXPECT_TRUE(surface->boundsdirty);
    const Vec3 position = surface->GetVertexPosition(0);
    EXPECT_EQ(position.x, 1);
    EXPECT_EQ(position.z, 3);
    const Vec4 color = surface->GetVertexColor(0);
    EXPECT_EQ(color.x, 1);
    EXPECT_EQ(color.w, 1);
    EXPECT_EQ(surface->GetVertexNormal(0).y, 0);
    EXPECT_EQ(surface->GetVertexTexCoords(0, 1).x, 0);
}

TEST_F(SurfaceTest, LateArraysGiveEarlierVerticesTheDefault)
{
    AddVertices(3);
    // The non-default normal (0, 1, 0), texture coordinates (0.5, 0.25) and red color add three
    // arrays to the position array, making four; the second texture-coordinate array stays absent.
    surface->AddVertex(0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 0, 1, 0, 0, 1);
    EXPECT_EQ(ArrayCount(), 4);
    EXPECT_EQ(surface->arrays[Surface::TexCoords1], nullptr);
    // The three earlier vertices read back white with zero normals, so the new arrays were
    // back-filled with defaults.
    for (int vertex = 0; vertex < 3; ++vertex)
    {
        const Vec4 color = surface->GetVertexColor(vertex);
        EXPECT_EQ(color.x, 1);
        EXPECT_EQ(color.y, 1);
        EXPECT_EQ(color.w, 1);
        EXPECT_EQ(surface->GetVertexNormal(vertex).y, 0);
    }
    const Vec4 red = surface->GetVertexColor(3);
    EXPECT_EQ(red.x, 1);
    EXPECT_EQ(red.y, 0);
    EXPECT_EQ(surface->GetVertexNormal(3).y, 1);
    EXPECT_EQ(surface->GetVertexTexCoords(3).y, 0.25f);
    // The next vertex grows every array with defaults.
    surface->AddVertex(0, 0, 0);
    // Five vertices at 4 color bytes each give 20 bytes.
    EXPECT_EQ(surface->arrays[Surface::Color]->bank->GetSize(), 20);
    EXPECT_EQ(surface->GetVertexColor(4).y, 1);
}

// Setting a value equal to the default creates no array; only the later black color creates the
// color array, in which vertex 0 reads back white.
TEST_F(SurfaceTest, DefaultValuesMakeNoArrays)
{
    AddVertices(2);
    surface->SetVertexColor(1, 1, 1, 1, 1);
    surface->SetVertexNormal(1, Vec3(0, 0, 0));
    surface->SetVertexTangent(1, 0, 0, 0);
    surface->SetVertexTexCoords(1, 0, 0, 1);
    surface->SetVertexBoneWeight(1, 0, 0);
    surface->SetVertexBoneWeight(1, 0, -1);
    EXPECT_EQ(ArrayCount(), 1);
    surface->SetVertexColor(1, 0, 0, 0, 1);
    EXPECT_EQ(surface->GetVertexColor(0).x, 1);
    EXPECT_EQ(surface->GetVertexColor(1).x, 0);
}

// RGB bytes hold the inverse of the value. The expected bytes fit 255 minus a rounded 255·v
// through AddVertex and a truncated 255·(1 − v) through SetVertexColor: for 0.001 that is 255 −
// round(0.255) = 255 against truncate(254.745) = 254. Out-of-range values clamp, and NaN gives 0.
TEST_F(SurfaceTest, ColorsAreStoredInvertedAndClamped)
{
    const struct
    {
        float value;
        unsigned char added;  // through AddVertex: rounded
        unsigned char set;    // through SetVertexColor: truncated
    } cases[] = {{0.5f, 127, 127}, {1.5f, 0, 0}, {-0.5f, 255, 255}, {0.2f, 204, 204}, {0.001f, 255, 254},
                 {NaN, 0, 0}};
    for (const auto& c : cases)
    {
        const int vertex = surface->AddVertex(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, c.value, 0, 0, 1);
        EXPECT_EQ(ColorByte(vertex, 0), c.added) << c.value;
        surface->SetVertexColor(vertex, c.value, 0, 0, 1);
        EXPECT_EQ(ColorByte(vertex, 0), c.set) << c.value;
    }
    // Alpha is stored directly: 0.5 truncates to 127 where AddVertex rounds to 128.
    const struct
    {
        float value;
        unsigned char added;
        unsigned char set;
    } alphas[] = {{0.5f, 128, 127}, {1.5f, 255, 255}, {-1, 0, 0}, {NaN, 0, 0}};
    for (const auto& c : alphas)
    {
        // Red, green and blue are passed as 1 so only component 3 varies between cases.
        const int vertex = surface->AddVertex(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, c.value);
        EXPECT_EQ(ColorByte(vertex, 3), c.added) << c.value;
        surface->SetVertexColor(vertex, 1, 1, 1, c.value);
        EXPECT_EQ(ColorByte(vertex, 3), c.set) << c.value;
    }
    // Vertex 0 holds byte 127 from the first case, and reading inverts it back: (255 − 127) / 255
    // = 128/255.
    EXPECT_NEAR(surface->GetVertexColor(0).x, 128 / 255.0f, 1e-6);
}

// Weights are rounded to bytes: 0.25 gives 63.75, stored as 64, and 2 clamps to 255. The 0 and −1
// cases leave the earlier 64 in place, so those weights do not overwrite, while NaN still stores
// 0.
TEST_F(SurfaceTest, BoneWeightsAndIndicesAreBytes)
{
    AddVertices(2);
    const struct
    {
        float weight;
        unsigned char stored;
    } weights[] = {{0.5f, 128}, {2, 255}, {0.25f, 64}, {0, 64}, {-1, 64}, {NaN, 0}};
    for (const auto& c : weights)
    {
        surface->SetVertexBoneWeight(1, 2, c.weight);
        EXPECT_EQ(WeightByte(1, 2), c.stored) << c.weight;
    }
    // Only vertex 1 was written, so vertex 0's weights stay 0.
    EXPECT_EQ(WeightByte(0, 2), 0);
    EXPECT_EQ(surface->GetVertexBoneWeight(0, 0), 0);
    // Bone indices clamp to 0..255: 300 becomes 255 and −4 becomes 0.
    const int indices[][2] = {{300, 255}, {-4, 0}, {17, 17}};
    for (const auto& c : indices)
    {
        surface->SetVertexBoneIndice(1, 3, c[0]);
        EXPECT_EQ(surface->GetVertexBoneIndice(1, 3), c[1]) << c[0];
    }
    // Bone arrays grow with the vertices.
    surface->AddVertex(0, 0, 0);
    // Three vertices at 4 index bytes each give 12 bytes, and the new vertex's bones read 0.
    EXPECT_EQ(surface->arrays[Surface::BoneIndices]->bank->GetSize(), 12);
    EXPECT_EQ(surface->GetVertexBoneIndice(2, 3), 0);
}

TEST_F(SurfaceTest, BadVertexNumbersAreFatal)
{
    // With two vertices the valid vertex numbers are 0 and 1, so 2 is one past the end.
    AddVertices(2);
    const struct
    {
        std::function<void()> body;
        const char* output;
    } cases[] = {{[&] { surface->AddIndice(-1); }, "Error: Invalid vertex indice.\n"},
                 {[&] { surface->AddIndice(2); }, "Error: Invalid vertex indice.\n"},
                 {[&] { surface->SetIndiceVertex(0, 1); }, "Error: Indice array does not exist.\n"},
                 {[&] { surface->SetVertexBoneWeight(2, 0, 1); }, "Error: Assert failed.\n"},
                 {[&] { surface->SetVertexBoneIndice(2, 0, 1); }, "Error: Assert failed.\n"},
                 {[&] { surface->GetVertexPosition(2); }, "Error: Illegal bank offset.\n"}};
    // Each call ends its process with status 1 and the given message, so it runs in a child and
    // the parent's surface keeps no index.
    for (const auto& c : cases)
    {
        const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild(c.body);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, c.output);
    }
    // Reading index 0 while no index array exists returns 0.
    EXPECT_EQ(surface->GetIndiceVertex(0), 0);
    // AddIndice returns the new index's position, 0 for the first.
    EXPECT_EQ(surface->AddIndice(1), 0);
    EXPECT_EQ(surface->GetIndiceVertex(0), 1);
}

TEST_F(SurfaceTest, IndicesWidenPastSixteenBitsKeepingEarlierOnes)
{
    // 70001 vertices make 65536 a valid vertex number, one past the largest value 2 bytes can
    // hold.
    AddVertices(70001);
    surface->AddTriangle(0, 1, 65535);
    EXPECT_EQ(surface->bytesperindice, 2);
    // Position 3 follows the triangle's three indices; this vertex number needs 4 bytes, so the
    // indices are rewritten at 4 bytes with earlier values kept: 4 indices × 4 bytes = 16.
    EXPECT_EQ(surface->AddIndice(65536), 3);
    EXPECT_EQ(surface->bytesperindice, 4);
    const int expected[] = {0, 1, 65535, 65536};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(surface->GetIndiceVertex(i), expected[i]);
    EXPECT_EQ(surface->indices->bank->GetSize(), 16);
}

TEST_F(SurfaceTest, SetIndiceVertexWidensInsteadOfKeepingTheLowBits)
{
    AddVertices(3);
    surface->AddTriangle(0, 1, 2);
    // No check against the vertex count: corners may be written before their vertices.
    surface->SetIndiceVertex(1, 70000);
    // 70000 needs 4 bytes; keeping only the low 16 bits would have stored 4464.
    EXPECT_EQ(surface->bytesperindice, 4);
    EXPECT_EQ(surface->GetIndiceVertex(0), 0);
    EXPECT_EQ(surface->GetIndiceVertex(1), 70000);
    // Triangle 0, corner 2 is index 2, so triangle and index accessors address the same storage.
    EXPECT_EQ(surface->GetTriangleVertex(0, 2), 2);
    surface->SetTriangleVertex(0, 2, 1);
    EXPECT_EQ(surface->GetIndiceVertex(2), 1);
}

// Two triangles give 6 indices; faces divide them by corners per primitive, giving 3 lines, 6
// points, and 1 quad with the remainder dropped, while the unknown type 7 counts none.
// CountTriangles counts only for Triangles.
TEST_F(SurfaceTest, FacesCountByPrimitiveType)
{
    AddVertices(3);
    surface->AddTriangle(0, 1, 2);
    EXPECT_EQ(surface->AddTriangle(2, 1, 0), 1);
    const struct
    {
        int type;
        int triangles;
        int faces;
    } cases[] = {{Surface::Triangles, 2, 2}, {Surface::Lines, 0, 3}, {Surface::Points, 0, 6}, {Surface::Quads, 0, 1},
                 {7, 0, 0}};
    for (const auto& c : cases)
    {
        surface->primitivetype = c.type;
        EXPECT_EQ(surface->CountTriangles(), c.triangles) << c.type;
        EXPECT_EQ(surface->CountFaces(), c.faces) << c.type;
    }
}

// UpdateAABB clears both flags. A vertex added inside the box leaves boundsdirty false; one
// outside sets it.
TEST_F(SurfaceTest, BoundsAreStaleUntilUpdated)
{
    surface->AddVertex(1, 2, 3);
    surface->AddVertex(-1, 5, 0);
    surface->UpdateAABB();
    EXPECT_FALSE(surface->boundsdirty);
    EXPECT_FALSE(surface->boundschanged);
    EXPECT_EQ(surface->GetAABB().min.x, -1);
    EXPECT_EQ(surface->GetAABB().max.y, 5);
    // Inside the box: the bounds still hold.
    surface->AddVertex(0, 3, 1);
    EXPECT_FALSE(surface->boundsdirty);
    surface->AddVertex(0, 3, 4);
    EXPECT_TRUE(surface->boundsdirty);
    surface->UpdateAABB();
    // Moving a vertex marks the bounds dirty, but GetAABB keeps the old box (max.x 1) until
    // UpdateAABB recomputes it: vertex 0 at (10, 0, 0) gives max.x 10 and min.y 0.
    surface->SetVertexPosition(0, 10, 0, 0);
    EXPECT_TRUE(surface->boundsdirty);
    EXPECT_EQ(surface->GetAABB().max.x, 1);
    surface->UpdateAABB();
    EXPECT_EQ(surface->GetAABB().max.x, 10);
    EXPECT_EQ(surface->GetAABB().min.y, 0);
}

// The corners span the xy plane, so the normal lies on z; reversing the winding flips its sign.
TEST_F(SurfaceTest, TriangleNormalFollowsTheCorners)
{
    surface->AddVertex(0, 0, 0);
    surface->AddVertex(1, 0, 0);
    surface->AddVertex(0, 1, 0);
    surface->AddTriangle(0, 1, 2);
    surface->AddTriangle(0, 2, 1);
    EXPECT_NEAR(std::fabs(surface->GetTriangleNormal(0).z), 1, 1e-6);
    EXPECT_NEAR(surface->GetTriangleNormal(0).z, -surface->GetTriangleNormal(1).z, 1e-6);
}

// The material starts with one reference; setting it twice adds only one more, making 2, and
// setting nullptr drops the surface's reference.
TEST_F(SurfaceTest, MaterialIsCounted)
{
    Material* const material = GraphicsDriver::GetCurrent()->CreateMaterial();
    surface->SetMaterial(material);
    surface->SetMaterial(material);
    EXPECT_EQ(material->GetRefCount(), 2u);
    surface->SetMaterial(nullptr);
    EXPECT_EQ(material->GetRefCount(), 1u);
    surface->SetMaterial(material);
    // Releasing the surface drops its reference; a new surface is stored so TearDown has one to
    // release.
    surface->Release();
    surface = Surface::Create();
    EXPECT_EQ(material->GetRefCount(), 1u);
    material->Release();
}

// Each edit must drop the surface's reference to the pick shape and clear the pointer, leaving
// only the test's own reference.
TEST_F(SurfaceTest, EditsReleaseThePickShape)
{
    AddVertices(3);
    const std::function<void()> edits[] = {[&] { surface->AddVertex(0, 0, 0); },
                                           [&] { surface->AddIndice(0); },
                                           [&] { surface->SetIndiceVertex(0, 1); },
                                           [&] { surface->SetVertexPosition(0, 1, 1, 1); }};
    for (const auto& edit : edits)
    {
        Object* const shape = new Object;
        shape->AddRef();
        surface->pickshape = shape;
        edit();
        EXPECT_EQ(surface->pickshape, nullptr);
        EXPECT_EQ(shape->GetRefCount(), 1u);
        shape->Release();
    }
}

// CopyTo replaces the target's contents with copies of the source's arrays, indices, primitive
// type and material; the target's own weight on bone 1 does not survive, and each copied array is
// a separate object.
TEST_F(SurfaceTest, CopyToCarriesEveryArrayTheBonesToo)
{
    Material* const material = GraphicsDriver::GetCurrent()->CreateMaterial();
    surface->SetMaterial(material);
    surface->AddVertex(1, 2, 3, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1);
    surface->AddTriangle(0, 0, 0);
    surface->SetVertexBoneIndice(0, 0, 5);
    surface->SetVertexBoneWeight(0, 0, 1);
    surface->primitivetype = Surface::Lines;
    Surface* const target = Surface::Create();
    target->AddVertex(9, 9, 9);
    target->SetVertexBoneWeight(0, 1, 1);
    surface->CopyTo(target);
    EXPECT_EQ(target->GetMaterial(), material);
    EXPECT_EQ(target->primitivetype, Surface::Lines);
    EXPECT_EQ(target->GetVertexPosition(0).x, 1);
    EXPECT_EQ(target->GetVertexNormal(0).z, 1);
    // The color (0, 1, 0, 1) was given with red 0.
    EXPECT_EQ(target->GetVertexColor(0).x, 0);
    EXPECT_EQ(target->CountIndices(), 3);
    EXPECT_NE(target->arrays[Surface::Position], surface->arrays[Surface::Position]);
    EXPECT_EQ(target->GetVertexBoneIndice(0, 0), 5);
    EXPECT_EQ(target->GetVertexBoneWeight(0, 0), 1);
    EXPECT_EQ(target->GetVertexBoneWeight(0, 1), 0) << "the source's weights, not the target's";
    EXPECT_NE(target->arrays[Surface::BoneWeights], surface->arrays[Surface::BoneWeights]);
    target->Release();
    material->Release();
}
