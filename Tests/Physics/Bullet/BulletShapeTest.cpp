#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Math/Triangle.h"
#include "Physics/Bullet/BulletShape.h"
#include "Physics/Shape.h"

using namespace Veltrane;

namespace
{
    void ExpectNear(const Vec3& actual, const Vec3& expected, const float tolerance = 1e-4f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }

    struct Releaser
    {
        void operator()(Object* object) const { object->Release(); }
    };
    typedef std::unique_ptr<Shape, Releaser> Held;

    Vec3 TriangleNormal(Surface* surface, const int t)
    {
        return Triangle(surface->GetVertexPosition(surface->GetTriangleVertex(t, 0)),
                        surface->GetVertexPosition(surface->GetTriangleVertex(t, 1)),
                        surface->GetVertexPosition(surface->GetTriangleVertex(t, 2)))
            .GetNormal();
    }

    Vec3 TriangleMiddle(Surface* surface, const int t)
    {
        Vec3 sum;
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
            ASSERT_NE(surface, nullptr);
            for (int t = 0; t < surface->CountTriangles(); ++t)
                EXPECT_GT(TriangleNormal(surface, t).Dot(TriangleMiddle(surface, t) - middle), 0) << "triangle " << t;
        }
    };
}

TEST_F(BulletShapeTest, ABoxHasItsExactBoundsAndSixOutwardFaces)
{
    const Held box(Shape::Box(0, 0, 0, 0, 0, 0, 2, 4, 6));
    ExpectNear(box->aabb.min, Vec3(-1, -2, -3));
    ExpectNear(box->aabb.max, Vec3(1, 2, 3));
    ExpectNear(box->aabb.size, Vec3(2, 4, 6));
    ExpectNear(box->aabb.center, Vec3(0, 0, 0));
    // Six quads: four corners each on both surfaces, two fan triangles, four edges.
    Surface* const surface = box->GetSurface();
    Surface* const outline = box->outlinesurface;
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
    const Held floor(Shape::Box(0, -0.5f, 0, 0, 0, 0, 10, 1, 10));
    Surface* const surface = floor->GetSurface();
    int up = 0;
    for (int t = 0; t < surface->CountTriangles(); ++t)
    {
        if (TriangleMiddle(surface, t).y < -0.01f) continue;
        ++up;
        ExpectNear(TriangleNormal(surface, t), Vec3(0, 1, 0));
        ExpectNear(surface->GetVertexNormal(surface->GetTriangleVertex(t, 0)), Vec3(0, 1, 0));
    }
    EXPECT_EQ(up, 2);
    ExpectOutward(floor.get(), Vec3(0, -0.5f, 0));
}

TEST_F(BulletShapeTest, RoundShapesAreTessellatedOnTheirExactSurfaces)
{
    const int segments = 16;
    const int rings = 8;
    const Held sphere(Shape::Sphere(0, 0, 0, 0, 0, 0, 2, 5, 7));
    ExpectNear(sphere->aabb.min, Vec3(-1, -1, -1));
    ExpectNear(sphere->aabb.max, Vec3(1, 1, 1));
    Surface* const ball = sphere->GetSurface();
    // Triangles at the poles, quads between.
    EXPECT_EQ(ball->CountTriangles(), 2 * segments + 2 * segments * (rings - 2));
    for (int v = 0; v < ball->CountVertices(); ++v) EXPECT_NEAR(ball->GetVertexPosition(v).Length(), 1, 1e-5f);
    ExpectOutward(sphere.get(), Vec3());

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
    EXPECT_EQ(cone->GetSurface()->CountTriangles(), segments - 2 + segments);
    ExpectOutward(cone.get(), Vec3());
}

TEST_F(BulletShapeTest, TurnedShapesKeepTheirBoundsExactAndTheirFacesOutward)
{
    // Lying along z, then along x.
    const Held cylinder(Shape::Cylinder(0, 0, 0, 90, 0, 0, 2, 4, 0));
    ExpectNear(cylinder->aabb.size, Vec3(2, 2, 4));
    ExpectOutward(cylinder.get(), Vec3());
    const Held cone(Shape::Cone(1, 0, 0, 0, 0, 90, 2, 4, 0));
    ExpectNear(cone->aabb.size, Vec3(4, 2, 2));
    ExpectNear(cone->aabb.center, Vec3(1, 0, 0));
    ExpectOutward(cone.get(), Vec3(1, 0, 0));
    const Held box(Shape::Box(0, 0, 0, 0, 45, 0, 2, 2, 2));
    EXPECT_NEAR(box->aabb.size.x, 2 * std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(box->aabb.size.y, 2, 1e-4f);
}

TEST_F(BulletShapeTest, AnOffsetShapeTurnsAboutItsOffsetAndAnUnmovedOneIsItsOwnCollision)
{
    BulletShape* const offset = static_cast<BulletShape*>(Shape::Box(0, 2, 0, 0, 0, 0, 1, 1, 1));
    ExpectNear(offset->centre, Vec3(0, 2, 0));
    EXPECT_NE(offset->collision, offset->collisions[0]);
    BulletShape* const plain = static_cast<BulletShape*>(Shape::Box(0, 0, 0, 0, 0, 0, 1, 1, 1));
    EXPECT_EQ(plain->collision, plain->collisions[0]);
    offset->Release();
    plain->Release();
}
