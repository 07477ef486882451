/*
 * Tests Bullet shapes built in code: primitive boxes, spheres, cylinders and cones with their
 * bounds and debug surfaces; turned and offset shapes; ray and sphere picks; poly meshes with
 * triangle extraction; convex hulls; convex casts; decomposition into hulls; a box resting on a
 * floor; surface picking; and shapes that models and brushes build. The local helpers make
 * surfaces from vertex and index lists, work out triangle normals and middles, and check that
 * faces point outward or that each Bullet hull piece is convex. Shapes made in the tests are held
 * in a unique_ptr whose deleter calls Release, so each test's own reference is dropped when it
 * leaves scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <memory>

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>

#include "Entities/Brush.h"
#include "Entities/Model.h"
#include "Entities/Pivot.h"
#include "Foundation/Bank.h"
#include "Foundation/Time.h"
#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Math/Triangle.h"
#include "Physics/Bullet/BulletGeometry.h"
#include "Physics/Bullet/BulletShape.h"
#include "Physics/Body.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/Shape.h"
#include "Physics/Simulation.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    void ExpectNear(const Vec3& actual, const Vec3& expected, const float tolerance = 1e-4f)
    {
        // A tolerance of 0 demands exact equality, as the outline check on the box uses.
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }

    struct Releaser
    {
        // The deleter drops one reference instead of deleting, so others that hold the shape keep
        // it.
        void operator()(Object* object) const { object->Release(); }
    };
    typedef std::unique_ptr<Shape, Releaser> Held;

    Vec3 TriangleNormal(Surface* surface, const int t)
    {
        // The normal follows the winding of the triangle's three corners, so an inward-wound
        // triangle gives the opposite sign.
        return Triangle(surface->GetVertexPosition(surface->GetTriangleVertex(t, 0)),
                        surface->GetVertexPosition(surface->GetTriangleVertex(t, 1)),
                        surface->GetVertexPosition(surface->GetTriangleVertex(t, 2)))
            .GetNormal();
    }

    Vec3 TriangleMiddle(Surface* surface, const int t)
    {
        Vec3 sum;
        // The middle is the mean of the three corners.
        for (int c = 0; c < 3; ++c) sum += surface->GetVertexPosition(surface->GetTriangleVertex(t, c));
        return sum / 3.0f;
    }

    // The debug surfaces are made on the graphics driver.
    class BulletShapeTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_NE(GraphicsDriver::GetCurrent(), nullptr); }

        // Every triangle of a convex shape about `middle` faces away from it.
        static void ExpectOutward(Shape* shape, const Vec3& middle)
        {
            Surface* const surface = shape->GetSurface();
            // A shape without a debug surface fails the test here instead of crashing in the loop.
            ASSERT_NE(surface, nullptr);
            // For every triangle, the dot product of its normal with the way from `middle` to its
            // centroid must be positive.
            for (int t = 0; t < surface->CountTriangles(); ++t)
                EXPECT_GT(TriangleNormal(surface, t).Dot(TriangleMiddle(surface, t) - middle), 0) << "triangle " << t;
        }
    };
}

TEST_F(BulletShapeTest, ABoxHasItsExactBoundsAndSixOutwardFaces)
{
    // Sizes 2, 4 and 6 are full lengths, so the half extents are 1, 2 and 3 about the origin.
    const Held box(Shape::Box(0, 0, 0, 0, 0, 0, 2, 4, 6));
    ExpectNear(box->aabb.min, Vec3(-1, -2, -3));
    ExpectNear(box->aabb.max, Vec3(1, 2, 3));
    ExpectNear(box->aabb.size, Vec3(2, 4, 6));
    ExpectNear(box->aabb.center, Vec3(0, 0, 0));
    // Six quads: four corners each on both surfaces, two fan triangles, four edges.
    Surface* const surface = box->GetSurface();
    Surface* const outline = box->outlinesurface;
    // Six faces with four corners each make 24 vertices and two triangles each make 12; the
    // outline repeats the same 24 corners and joins them with 6 times 4 edges of two indices, 48
    // in all.
    EXPECT_EQ(surface->CountVertices(), 24);
    EXPECT_EQ(surface->CountTriangles(), 12);
    EXPECT_EQ(outline->primitivetype, Surface::Lines);
    EXPECT_EQ(outline->CountVertices(), 24);
    EXPECT_EQ(outline->CountIndices(), 48);
    for (int v = 0; v < 24; ++v) ExpectNear(outline->GetVertexPosition(v), surface->GetVertexPosition(v), 0);
    // The first face's loop closes on its first corner.
    EXPECT_EQ(outline->GetIndiceVertex(6), 3);
    EXPECT_EQ(outline->GetIndiceVertex(7), 0);
    ExpectOutward(box.get(), Vec3());
}

TEST_F(BulletShapeTest, AFloorBoxFacesUpOnTopWithItsFaceNormalOnEveryCorner)
{
    // The box is 1 high about y -0.5, so its top lies at 0.
    const Held floor(Shape::Box(0, -0.5f, 0, 0, 0, 0, 10, 1, 10));
    Surface* const surface = floor->GetSurface();
    int up = 0;
    for (int t = 0; t < surface->CountTriangles(); ++t)
    {
        // Side triangles have corners at y 0 and -1, so their middles sit at -1/3 or -2/3 and are
        // skipped; the bottom's middle is -1, so only the top's two triangles are counted.
        if (TriangleMiddle(surface, t).y < -0.01f) continue;
        ++up;
        ExpectNear(TriangleNormal(surface, t), Vec3(0, 1, 0));
        // The vertex normal equals the face normal, so the top's corners are not smoothed with the
        // sides.
        ExpectNear(surface->GetVertexNormal(surface->GetTriangleVertex(t, 0)), Vec3(0, 1, 0));
    }
    EXPECT_EQ(up, 2);
    ExpectOutward(floor.get(), Vec3(0, -0.5f, 0));
}

TEST_F(BulletShapeTest, RoundShapesAreTessellatedOnTheirExactSurfaces)
{
    const int segments = 16;
    const int rings = 8;
    // Only the first size counts for a sphere: 2 gives radius 1, and 5 and 7 do not change the
    // bounds.
    const Held sphere(Shape::Sphere(0, 0, 0, 0, 0, 0, 2, 5, 7));
    ExpectNear(sphere->aabb.min, Vec3(-1, -1, -1));
    ExpectNear(sphere->aabb.max, Vec3(1, 1, 1));
    Surface* const ball = sphere->GetSurface();
    // Triangles at the poles, quads between.
    EXPECT_EQ(ball->CountTriangles(), 2 * segments + 2 * segments * (rings - 2));
    for (int v = 0; v < ball->CountVertices(); ++v) EXPECT_NEAR(ball->GetVertexPosition(v).Length(), 1, 1e-5f);
    ExpectOutward(sphere.get(), Vec3());

    // Sizes 1 and 2 give radius 0.5 and height 2 about y 1, so the cylinder spans y 0 to 2 and the
    // third size plays no part.
    const Held cylinder(Shape::Cylinder(0, 1, 0, 0, 0, 0, 1, 2, 9));
    ExpectNear(cylinder->aabb.min, Vec3(-0.5f, 0, -0.5f));
    ExpectNear(cylinder->aabb.max, Vec3(0.5f, 2, 0.5f));
    Surface* const can = cylinder->GetSurface();
    // Two caps of `segments` corners and a quad per segment.
    EXPECT_EQ(can->CountTriangles(), 2 * (segments - 2) + 2 * segments);
    for (int v = 0; v < can->CountVertices(); ++v)
    {
        const Vec3 p = can->GetVertexPosition(v);
        EXPECT_NEAR(std::hypot(p.x, p.z), 0.5f, 1e-5f);
        EXPECT_TRUE(std::fabs(p.y) < 1e-5f || std::fabs(p.y - 2) < 1e-5f);
    }
    ExpectOutward(cylinder.get(), Vec3(0, 1, 0));

    // The margin Bullet pads a cone with is not part of its bounds.
    const Held cone(Shape::Cone(0, 0, 0, 0, 0, 0, 2, 2, 2));
    ExpectNear(cone->aabb.min, Vec3(-1, -1, -1));
    ExpectNear(cone->aabb.max, Vec3(1, 1, 1));
    // One cap of 14 triangles and one side triangle per segment make 30.
    EXPECT_EQ(cone->GetSurface()->CountTriangles(), segments - 2 + segments);
    ExpectOutward(cone.get(), Vec3());
}

TEST_F(BulletShapeTest, TurnedShapesKeepTheirBoundsExactAndTheirFacesOutward)
{
    // Lying along z, then along x.
    const Held cylinder(Shape::Cylinder(0, 0, 0, 90, 0, 0, 2, 4, 0));
    // Lying along z, the cylinder of diameter 2 and height 4 spans 2, 2, 4.
    ExpectNear(cylinder->aabb.size, Vec3(2, 2, 4));
    ExpectOutward(cylinder.get(), Vec3());
    const Held cone(Shape::Cone(1, 0, 0, 0, 0, 90, 2, 4, 0));
    // Lying along x, the cone of diameter 2 and height 4 spans 4, 2, 2 about its position (1, 0,
    // 0).
    ExpectNear(cone->aabb.size, Vec3(4, 2, 2));
    ExpectNear(cone->aabb.center, Vec3(1, 0, 0));
    ExpectOutward(cone.get(), Vec3(1, 0, 0));
    const Held box(Shape::Box(0, 0, 0, 0, 45, 0, 2, 2, 2));
    // A box of width 2 turned 45 degrees about y spans its diagonal, 2 times the square root of 2,
    // about 2.83, in x, while its height stays 2.
    EXPECT_NEAR(box->aabb.size.x, 2 * std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(box->aabb.size.y, 2, 1e-4f);
}

TEST_F(BulletShapeTest, AnOffsetShapeTurnsAboutItsOffsetAndAnUnmovedOneIsItsOwnCollision)
{
    BulletShape* const offset = static_cast<BulletShape*>(Shape::Box(0, 2, 0, 0, 0, 0, 1, 1, 1));
    // The offset box keeps its centre (0, 2, 0), and its collision is a different object from its
    // first record; the unmoved box uses its record directly.
    ExpectNear(offset->centre, Vec3(0, 2, 0));
    EXPECT_NE(offset->collision, offset->collisions[0]);
    BulletShape* const plain = static_cast<BulletShape*>(Shape::Box(0, 0, 0, 0, 0, 0, 1, 1, 1));
    EXPECT_EQ(plain->collision, plain->collisions[0]);
    offset->Release();
    plain->Release();
}

namespace
{
    // A surface of the triangles given by index triples, on the graphics driver.
    Surface* MakeSurface(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                         const int primitive = Surface::Triangles)
    {
        Surface* const surface = Surface::Create();
        // The primitive type is set before any vertex or index is added.
        surface->primitivetype = primitive;
        for (const Vec3& v : vertices) surface->AddVertex(v.x, v.y, v.z);
        for (const int index : indices) surface->AddIndice(index);
        return surface;
    }

    // A square of the given half size at height y, facing up.
    Surface* Square(const float half, const float y = 0)
    {
        return MakeSurface({{-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half}}, {0, 1, 2, 0, 2, 3});
    }

    // The corners of a box centred at `at`, and its twelve triangles wound outward.
    std::vector<Vec3> BoxCorners(const Vec3& half, const Vec3& at)
    {
        std::vector<Vec3> corners;
        // Bit 0 of n picks the x side, bit 1 the y side and bit 2 the z side; n = 5 gives (+x, -y,
        // +z).
        for (int n = 0; n < 8; ++n)
            corners.push_back(at + Vec3((n & 1) ? half.x : -half.x, (n & 2) ? half.y : -half.y, (n & 4) ? half.z : -half.z));
        return corners;
    }

    // Two triangles per face index the corners in that bit order.
    const std::vector<int> BoxTriangles = {0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5, 0, 1, 5, 0, 5, 4,
                                           2, 6, 7, 2, 7, 3, 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};
}

TEST_F(BulletShapeTest, RayAndSpherePicksMeetABoxWhereItsNumbersSay)
{
    const Held box(Shape::Box(0, 0, 0, 0, 0, 0, 2, 2, 2));
    PickInfo pick;
    // Straight down at x 0, the ray meets the top at y 1 with an upward normal on triangle 0.
    ASSERT_TRUE(box->Pick(Vec3(0, 10, 0), Vec3(0, -10, 0), pick, Vec3(0, 0, 0), false));
    ExpectNear(pick.position, Vec3(0, 1, 0));
    ExpectNear(pick.normal, Vec3(0, 1, 0));
    EXPECT_EQ(pick.triangle, 0);

    PickInfo untouched;
    untouched.position = Vec3(7, 7, 7);
    // The ray ends at y 2, above the box, so it misses and the record keeps (7, 7, 7).
    EXPECT_FALSE(box->Pick(Vec3(0, 10, 0), Vec3(0, 2, 0), untouched, Vec3(), true));
    ExpectNear(untouched.position, Vec3(7, 7, 7));
    // Without `closest` a sphere pick only answers.
    EXPECT_TRUE(box->Pick(Vec3(0, 10, 0), Vec3(0, -10, 0), untouched, Vec3(0.5f, 0.5f, 0.5f), false));
    ExpectNear(untouched.position, Vec3(7, 7, 7));

    // The sphere's centre when it touches; a negative radius counts by its size.
    for (const Vec3& radius : {Vec3(0.5f, 0.5f, 0.5f), Vec3(-0.5f, 0.5f, -0.5f)})
    {
        ASSERT_TRUE(box->Pick(Vec3(0, 10, 0), Vec3(0, -10, 0), pick, radius, true));
        ExpectNear(pick.position, Vec3(0, 1.5f, 0), 1e-3f);
        ExpectNear(pick.normal, Vec3(0, 1, 0), 1e-3f);
    }
    // An ellipsoid flat along y comes closer.
    ASSERT_TRUE(box->Pick(Vec3(0, 10, 0), Vec3(0, -10, 0), pick, Vec3(1, 0.25f, 1), true));
    EXPECT_NEAR(pick.position.y, 1.25f, 1e-3f);
    // A NaN radius gives no hit, and at x 3 a sphere of radius 0.5 passes beside a box of half
    // size 1 because 3 - 0.5 = 2.5.
    EXPECT_FALSE(box->Pick(Vec3(0, 10, 0), Vec3(0, -10, 0), pick, Vec3(NAN, 1, 1), true));
    EXPECT_FALSE(box->Pick(Vec3(3, 10, 0), Vec3(3, -10, 0), pick, Vec3(0.5f, 0.5f, 0.5f), true));
}

TEST_F(BulletShapeTest, APolyMeshOfOtherPrimitivesIsAnEmptyMeshAndOnlyMeshesExtract)
{
    // Lines and quads give a PolyMesh with one empty non-convex collision and an empty debug
    // surface.
    for (const int primitive : {Surface::Lines, Surface::Quads})
    {
        Surface* const surface = MakeSurface({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 2, 3}, primitive);
        BulletShape* const mesh = static_cast<BulletShape*>(Shape::PolyMesh(surface));
        EXPECT_EQ(mesh->type, Shape::PolyMeshType);
        ASSERT_EQ(mesh->collisions.size(), 1u);
        EXPECT_FALSE(mesh->collisions[0]->isConvex());
        EXPECT_EQ(mesh->GetSurface()->CountVertices(), 0);
        mesh->Release();
        surface->Release();
    }
    const Held box(Shape::Box(0, 0, 0, 0, 0, 0, 1, 1, 1));
    // A primitive box has no triangles to extract.
    EXPECT_EQ(box->ExtractSurface(AABB(-9, -9, -9, 9, 9, 9)), nullptr);
    // The builder counts no triangles for the query, so it has no room.
    Surface* const square = Square(1);
    const Held floor(Shape::PolyMesh(square));
    EXPECT_EQ(floor->ExtractSurface(AABB(-9, -9, -9, 9, 9, 9)), nullptr);
    square->Release();
}

TEST_F(BulletShapeTest, AMeshGatheredFromSurfacesExtractsTheTrianglesInABox)
{
    // CreateShape gives an empty shape to which the test adds surfaces itself.
    BulletShape* const shape = static_cast<BulletShape*>(PhysicsDriver::GetCurrent()->CreateShape());
    Surface* const near = Square(1);
    Surface* const far = Square(1, 10);
    Mat4 moved;
    moved.t = Vec4(5, 0, 0, 1);
    shape->AddPolyMeshSurface(near, Mat4(), Mat4());
    shape->AddPolyMeshSurface(far, moved, Mat4());
    // Each square adds two triangles, and the far one, moved to x 5 at height 10, gives bounds up
    // to (5 + 1, 10, 1).
    EXPECT_EQ(shape->trianglecount, 4);
    shape->Finalize();
    EXPECT_EQ(shape->type, Shape::PolyMeshType);
    ExpectNear(shape->aabb.max, Vec3(6, 10, 1));
    // The query box spans y -1 to 1 near the origin, so only the near square's two triangles and
    // four corners come back, all at y 0.
    Surface* const extracted = shape->ExtractSurface(AABB(-2, -1, -2, 2, 1, 2));
    ASSERT_NE(extracted, nullptr);
    EXPECT_EQ(extracted->CountTriangles(), 2);
    EXPECT_EQ(extracted->CountVertices(), 4);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(extracted->GetVertexPosition(v).y, 0);
    extracted->Release();
    EXPECT_EQ(shape->ExtractSurface(AABB(20, 20, 20, 30, 30, 30)), nullptr);
    // Points gathered for a hull arrive carried into the target space.
    shape->AddConvexHullSurface(near, moved, Mat4());
    ASSERT_NE(shape->hullpoints, nullptr);
    EXPECT_EQ(shape->hullpoints->GetSize(), 4 * 12);
    EXPECT_EQ(shape->hullpoints->PeekFloat(0), 4);
    near->Release();
    far->Release();
    shape->Release();
}

TEST_F(BulletShapeTest, ARequestedMeshCollisionCarriesTheScale)
{
    Surface* const surface = MakeSurface({{0, 0, 0}, {1, 1, 1}, {1, 0, 0}}, {0, 1, 2});
    BulletShape* const mesh = static_cast<BulletShape*>(Shape::PolyMesh(surface));
    // The requested collision carries the scale, so the triangle's corner at x 1 reaches x 2.
    btCollisionShape* const scaled = mesh->RequestCollision(Vec3(2, 1, 1));
    ASSERT_NE(scaled, nullptr);
    AABB box;
    bool any = false;
    BulletGeometry::Bounds(scaled, btTransform::getIdentity(), box, any);
    ExpectNear(box.max, Vec3(2, 1, 1));
    // The requested collision is destroyed through BulletShape::Destroy, apart from the mesh's
    // release.
    BulletShape::Destroy(scaled);
    mesh->Release();
    surface->Release();
}

TEST_F(BulletShapeTest, ConvexCastsTakeHullsThroughHullsAndMeshesOnly)
{
    Surface* const cube = MakeSurface(BoxCorners(Vec3(0.5f, 0.5f, 0.5f), Vec3()), BoxTriangles);
    Surface* const floorsurface = Square(5);
    const Held hull(Shape::ConvexHull(cube));
    const Held floor(Shape::PolyMesh(floorsurface));
    const Held box(Shape::Box(0, 0, 0, 0, 0, 0, 1, 1, 1));
    // The hull builder leaves the type alone; only shape files mark hulls.
    EXPECT_EQ(hull->type, Shape::NoType);
    PickInfo pick;
    // The cast fails when a primitive box is cast, when a hull is cast onto a primitive box, when
    // a mesh is cast, and when the hull is still NoType.
    EXPECT_FALSE(floor->ConvexCast(box.get(), Vec3(0, 5, 0), Vec3(0, -5, 0), pick, true));
    EXPECT_FALSE(box->ConvexCast(hull.get(), Vec3(0, 5, 0), Vec3(0, -5, 0), pick, true));
    EXPECT_FALSE(floor->ConvexCast(floor.get(), Vec3(0, 5, 0), Vec3(0, -5, 0), pick, true));
    EXPECT_FALSE(floor->ConvexCast(hull.get(), Vec3(0, 5, 0), Vec3(0, -5, 0), pick, true));
    hull->type = Shape::ConvexHullType;
    ASSERT_TRUE(floor->ConvexCast(hull.get(), Vec3(0, 5, 0), Vec3(0, -5, 0), pick, true));
    // The cast shape's origin when it touches, its margin outside.
    EXPECT_NEAR(pick.position.y, 0.51f, 2e-3f);
    ExpectNear(pick.normal, Vec3(0, 1, 0), 1e-3f);
    // At x 9 the hull passes beside the floor, whose half size is 5.
    EXPECT_FALSE(floor->ConvexCast(hull.get(), Vec3(9, 5, 0), Vec3(9, -5, 0), pick, true));
    cube->Release();
    floorsurface->Release();
}

TEST_F(BulletShapeTest, AHullIsBuiltOnItsPointsWithAVolumeCentre)
{
    // The box has half sizes 1, 0.5 and 0.5 about (3, 0, 0), so its bounds run from x 2 to 4 and
    // the centre of its volume is (3, 0, 0).
    Surface* const cube = MakeSurface(BoxCorners(Vec3(1, 0.5f, 0.5f), Vec3(3, 0, 0)), BoxTriangles);
    BulletShape* const hull = static_cast<BulletShape*>(Shape::ConvexHull(cube));
    ExpectNear(hull->aabb.min, Vec3(2, -0.5f, -0.5f));
    ExpectNear(hull->aabb.max, Vec3(4, 0.5f, 0.5f));
    ExpectNear(hull->centre, Vec3(3, 0, 0));
    EXPECT_EQ(hull->GetSurface()->CountTriangles(), 12);
    ExpectOutward(hull, Vec3(3, 0, 0));
    // Appending to a shape keeps what it had.
    EXPECT_EQ(PhysicsDriver::GetCurrent()->CreateShapeConvexHull(cube, hull), hull);
    EXPECT_EQ(hull->collisions.size(), 2u);
    hull->Release();
    // Points in one plane enclose nothing.
    Surface* const square = Square(1);
    BulletShape* const flat = static_cast<BulletShape*>(Shape::ConvexHull(square));
    // A hull of coplanar points is kept as an empty, non-convex collision.
    EXPECT_FALSE(flat->collisions[0]->isConvex());
    flat->Release();
    square->Release();
    cube->Release();
}

namespace
{
    // A U standing in the xy plane, one deep along z, welded where its three bars meet:
    // the profile runs counter-clockwise through the corners of the three bars.
    Surface* WeldedU(const Vec3& at = Vec3())
    {
        // The ten profile points are laid at z 0 as vertices 0 to 9 and at z 1 as vertices 10 to
        // 19.
        const float profile[10][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
        std::vector<Vec3> vertices;
        for (const float z : {0.0f, 1.0f})
            for (const auto& p : profile) vertices.push_back(at + Vec3(p[0], p[1], z));
        const std::vector<int> cap = {0, 1, 7, 0, 7, 8, 0, 8, 9, 1, 2, 6, 1, 6, 7, 2, 3, 4, 2, 4, 5, 2, 5, 6};
        std::vector<int> indices;
        // Each cap triangle is added as given on the z 1 side and reversed on the z 0 side, so
        // both caps face outward.
        for (size_t n = 0; n < cap.size(); n += 3)
        {
            indices.insert(indices.end(), {cap[n] + 10, cap[n + 1] + 10, cap[n + 2] + 10});
            indices.insert(indices.end(), {cap[n], cap[n + 2], cap[n + 1]});
        }
        // Each profile edge a to b joins its two copies with a quad of two triangles; b wraps from
        // 9 back to 0.
        for (int a = 0; a < 10; ++a)
        {
            const int b = (a + 1) % 10;
            indices.insert(indices.end(), {a, b, b + 10, a, b + 10, a + 10});
        }
        return MakeSurface(vertices, indices);
    }

    std::vector<btCollisionShape*> Pieces(Shape* shape)
    {
        BulletShape* const bullet = static_cast<BulletShape*>(shape);
        std::vector<btCollisionShape*> pieces;
        // Anything other than a single compound collision gives an empty list, which fails the
        // count checks.
        if (bullet->collisions.size() != 1) return pieces;
        btCollisionShape* const only = bullet->collisions[0];
        if (only->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return pieces;
        btCompoundShape* const compound = static_cast<btCompoundShape*>(only);
        for (int n = 0; n < compound->getNumChildShapes(); ++n) pieces.push_back(compound->getChildShape(n));
        return pieces;
    }

    // Every corner of the piece lies on or behind the plane of every one of its faces.
    void ExpectConvex(btCollisionShape* piece)
    {
        // The faces come from BulletGeometry::List, and each face's normal from its first three
        // corners.
        ASSERT_EQ(piece->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
        std::vector<BulletGeometry::Polygon> faces;
        BulletGeometry::List(piece, btTransform::getIdentity(), [&](const BulletGeometry::Polygon& p) { faces.push_back(p); });
        EXPECT_GE(faces.size(), 4u);
        for (const BulletGeometry::Polygon& face : faces)
        {
            const Vec3 normal = Triangle(face[0], face[1], face[2]).GetNormal();
            for (const BulletGeometry::Polygon& other : faces)
                for (const Vec3& corner : other) EXPECT_LE(normal.Dot(corner - face[1]), 1e-3f);
        }
    }
}

TEST_F(BulletShapeTest, AWeldedUDecomposesIntoThreeConvexHulls)
{
    Surface* const u = WeldedU();
    // Decomposition leaves the type at NoType, and its pieces must give bounds within 0.02 of the
    // U's 3 by 3 by 1.
    const Held shape(Shape::ConvexDecomposition(u));
    EXPECT_EQ(shape->type, Shape::NoType);
    const std::vector<btCollisionShape*> pieces = Pieces(shape.get());
    EXPECT_EQ(pieces.size(), 3u);
    for (btCollisionShape* const piece : pieces) ExpectConvex(piece);
    ExpectNear(shape->aabb.min, Vec3(0, 0, 0), 0.02f);
    ExpectNear(shape->aabb.max, Vec3(3, 3, 1), 0.02f);
    u->Release();
}

TEST_F(BulletShapeTest, ADecompositionOfManyPiecesIsBoundToThirtyTwoHulls)
{
    Surface* const all = Surface::Create();
    // Three hulls each, more than the bound together.
    for (int n = 0; n < 12; ++n)
    {
        // Twelve Us sit on a grid of four along x, 5 apart, and three along z, 3 apart; n = 5
        // stands at (5, 0, 3), and 36 bars exceed the bound of 32 hulls.
        Surface* const u = WeldedU(Vec3(static_cast<float>(5 * (n % 4)), 0, static_cast<float>(3 * (n / 4))));
        u->Add(all, Mat4());
        u->Release();
    }
    const Held shape(Shape::ConvexDecomposition(all));
    const std::vector<btCollisionShape*> pieces = Pieces(shape.get());
    EXPECT_GT(pieces.size(), 1u);
    EXPECT_LE(pieces.size(), 32u);
    for (btCollisionShape* const piece : pieces) ExpectConvex(piece);
    all->Release();
}

TEST_F(BulletShapeTest, AHullBoxRestsOnAHullFloorAboveItByBothMargins)
{
    // The world is made and undone like the entity tests' fixture, with the flags cleared at the
    // end in reverse order.
    timeinitialized = true;
    stepmode__ = 1;
    World* const world = World::Create();
    Surface* const floorsurface = MakeSurface(BoxCorners(Vec3(5, 0.5f, 5), Vec3(0, -0.5f, 0)), BoxTriangles);
    Surface* const cube = MakeSurface(BoxCorners(Vec3(0.5f, 0.5f, 0.5f), Vec3()), BoxTriangles);
    const Held floorshape(Shape::ConvexHull(floorsurface));
    const Held boxshape(Shape::ConvexHull(cube));
    Pivot* const floor = Pivot::Create();
    floor->SetShape(floorshape.get());
    Pivot* const box = Pivot::Create();
    // The hull box of half size 0.5 starts at y 2 above the floor's top at y 0, and settles at
    // 0.52: its half size plus two margins of 0.01.
    box->SetPosition(0, 2, 0, true);
    box->SetShape(boxshape.get());
    box->SetMass(1);
    for (int step = 0; step < 180; ++step) world->simulation->Update();
    EXPECT_NEAR(box->GetPosition(true).y, 0.52f, 0.005f);
    EXPECT_NEAR(box->GetPosition(true).x, 0, 1e-3f);
    box->Release();
    floor->Release();
    world->Release();
    World::SetCurrent(nullptr);
    stepmode__ = 0;
    timeinitialized = false;
    floorsurface->Release();
    cube->Release();
}

TEST_F(BulletShapeTest, ASurfacePicksThroughAMeshShapeItBuildsOnceUntilItChanges)
{
    Surface* const surface = Square(1);
    PickInfo pick;
    // The first pick builds a PolyMesh pick shape on the surface, and the sphere pick of radius
    // 0.1 reuses that same object, stopping at y 0.1.
    ASSERT_TRUE(surface->Pick(Vec3(0.5f, 5, 0.5f), Vec3(0.5f, -5, 0.5f), pick));
    ExpectNear(pick.position, Vec3(0.5f, 0, 0.5f));
    Object* const built = surface->pickshape;
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(static_cast<Shape*>(built)->type, Shape::PolyMeshType);
    EXPECT_TRUE(surface->Pick(Vec3(0.5f, 5, 0.5f), Vec3(0.5f, -5, 0.5f), pick, Vec3(0.1f, 0.1f, 0.1f), true));
    EXPECT_NEAR(pick.position.y, 0.1f, 1e-3f);
    EXPECT_EQ(surface->pickshape, built);
    // x 3 lies outside the square, whose half size is 1.
    EXPECT_FALSE(surface->Pick(Vec3(3, 5, 0), Vec3(3, -5, 0), pick));
    // New geometry is picked once it is indexed.
    const int a = surface->AddVertex(3, 0, -1);
    EXPECT_EQ(surface->pickshape, nullptr);
    const int b = surface->AddVertex(3, 0, 1);
    surface->AddTriangle(2, b, a);
    EXPECT_TRUE(surface->Pick(Vec3(2.5f, 5, 0), Vec3(2.5f, -5, 0), pick));
    // No tree of triangles: a box extracts nothing.
    EXPECT_EQ(surface->Extract(AABB(-9, -9, -9, 9, 9, 9)), nullptr);
    surface->Release();
    // Nothing to pick without triangles, and the record stays as it was.
    Surface* const empty = Surface::Create();
    PickInfo untouched;
    untouched.position = Vec3(7, 7, 7);
    EXPECT_FALSE(empty->Pick(Vec3(0, 5, 0), Vec3(0, -5, 0), untouched));
    ExpectNear(untouched.position, Vec3(7, 7, 7));
    empty->Release();
}

TEST_F(BulletShapeTest, ModelsAndBrushesBuildShapesOfTheirOwnGeometry)
{
    timeinitialized = true;
    World* const world = World::Create();
    // The sizes 2, 4 and 6 give a built mesh whose bounds reach (1, 2, 3).
    Model* const model = Model::Box(2, 4, 6);
    model->BuildShape();
    Shape* const mesh = model->GetShape();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->type, Shape::PolyMeshType);
    EXPECT_EQ(mesh->refcount, 2u);  // the entity and its body
    ExpectNear(mesh->aabb.max, Vec3(1, 2, 3));

    // A brush gets a body shape when it is made but no entity shape, so only its body holds a
    // reference.
    Brush* const brush = Brush::Box(2, 2, 2);
    ASSERT_NE(brush->body->shape, nullptr);
    EXPECT_EQ(brush->GetShape(), nullptr);
    EXPECT_EQ(brush->body->shape->refcount, 1u);
    ExpectNear(brush->body->shape->aabb.max, Vec3(1, 1, 1));
    // Called through Entity with both flags false, BuildShape on the model returns false.
    EXPECT_FALSE(static_cast<Entity*>(model)->BuildShape(false, false));
    brush->Release();
    model->Release();
    world->Release();
    World::SetCurrent(nullptr);
    timeinitialized = false;
}
