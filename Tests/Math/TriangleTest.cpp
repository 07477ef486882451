#include <gtest/gtest.h>

#include <cmath>

#include "MathSupport.h"
#include "Math/Triangle.h"

using namespace Veltrane;
using VeltraneTest::ExpectNear;
using VeltraneTest::ExpectVec3;

namespace
{
    Triangle Updated(const Vec3& first, const Vec3& second, const Vec3& third)
    {
        Triangle triangle(first, second, third);
        triangle.Update();
        return triangle;
    }

    const Triangle Unit = Updated(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0));
}

TEST(Triangle, UpdateBuildsTheBoxAndThePlane)
{
    ExpectVec3(Unit.aabb.min, 0, 0, 0);
    ExpectVec3(Unit.aabb.max, 1, 1, 0);
    ExpectVec3(Unit.aabb.center, 0.5f, 0.5f, 0);
    EXPECT_EQ(Unit.plane.c, 1);
    EXPECT_EQ(Unit.plane.d, 0);
    ExpectVec3(Unit.GetNormal(), 0, 0, 1);

    const Triangle raised = Updated(Vec3(3, 1, 2), Vec3(-1, 5, 2), Vec3(0, 0, 2));
    ExpectVec3(raised.aabb.min, -1, 0, 2);
    ExpectVec3(raised.aabb.max, 3, 5, 2);
    EXPECT_EQ(raised.plane.d, -2);
}

TEST(Triangle, NormalIsComputedFromTheCornersWithoutUpdate)
{
    Triangle fresh(Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(1, 0, 0));
    ExpectVec3(fresh.GetNormal(), 0, 0, -1);
    EXPECT_EQ(fresh.plane.c, 0);
    ExpectVec3(fresh.aabb.max, 0, 0, 0);
    ExpectVec3(Triangle(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2)).GetNormal(), 0, 0, 0);
}

TEST(Triangle, CornersByIndexAndCopies)
{
    Triangle t = Unit;
    EXPECT_EQ(&t[0], &t.corners[0]);
    EXPECT_EQ(&t[1], &t.corners[1]);
    EXPECT_EQ(&t[2], &t.corners[2]);
    EXPECT_EQ(&t[5], &t.corners[0]);

    // A copy takes the plane and box as they are, updated or not.
    Triangle stale;
    stale = Triangle(Vec3(0, 0, 5), Vec3(1, 0, 5), Vec3(0, 1, 5));
    EXPECT_EQ(stale.plane.c, 0);
    Triangle copy;
    copy = Unit;
    EXPECT_EQ(copy.plane.c, 1);
    ExpectVec3(copy.aabb.max, 1, 1, 0);
}

TEST(Triangle, SegmentsHitFromTheFrontOnly)
{
    struct Case
    {
        Vec3 start, end;
        bool hits;
    };
    const Case cases[] = {
        {Vec3(0.25f, 0.25f, 1), Vec3(0.25f, 0.25f, -1), true},
        {Vec3(0.25f, 0.25f, -1), Vec3(0.25f, 0.25f, 1), false},
        {Vec3(0.75f, 0.75f, 1), Vec3(0.75f, 0.75f, -1), false},
        {Vec3(0.25f, 0.25f, 2), Vec3(0.25f, 0.25f, 1), false},
        {Vec3(-0.5f, 0.25f, 1), Vec3(-0.5f, 0.25f, -1), false},
        {Vec3(1, 1, 1), Vec3(0, 0, -1), true},
    };
    for (const Case& c : cases)
    {
        Triangle t = Unit;
        Vec3 point(9, 9, 9);
        EXPECT_EQ(t.IntersectsRay(c.start, c.end, point, 0), c.hits);
        if (c.hits) ExpectVec3(point, (c.start.x + c.end.x) / 2, (c.start.y + c.end.y) / 2, 0);
    }
}

TEST(Triangle, SweptSphereHitsTheFaceAtFirstContact)
{
    Triangle t = Unit;
    Vec3 point;
    ASSERT_TRUE(t.IntersectsRay(Vec3(0.25f, 0.25f, 2), Vec3(0.25f, 0.25f, -2), point, 0.5f));
    ExpectNear(point, 0.25f, 0.25f, 0.5f, 1e-6f);
    // The stored plane is restored after the moved-plane query.
    EXPECT_EQ(t.plane.d, 0);
    // Starting behind the plane by more than the radius never hits.
    EXPECT_FALSE(t.IntersectsRay(Vec3(0.25f, 0.25f, -0.6f), Vec3(0.25f, 0.25f, -2), point, 0.5f));
    // A sweep that stops before touching does not hit.
    EXPECT_FALSE(t.IntersectsRay(Vec3(0.25f, 0.25f, 2), Vec3(0.25f, 0.25f, 0.6f), point, 0.5f));
}

TEST(Triangle, SweptSphereHitsTheBorderWithinTheRadius)
{
    Triangle t = Unit;
    Vec3 point;
    // Past the edge y = 0 by 0.3, with a radius of 0.5: the sphere meets the edge when its
    // centre is 0.4 above the plane (0.3^2 + 0.4^2 = 0.5^2).
    ASSERT_TRUE(t.IntersectsRay(Vec3(0.5f, -0.3f, 2), Vec3(0.5f, -0.3f, -2), point, 0.5f));
    ExpectNear(point, 0.5f, -0.3f, 0.4f, 1e-5f);
    // Past the corner (1, 0) diagonally: the corner itself is touched.
    ASSERT_TRUE(t.IntersectsRay(Vec3(1.3f, -0.3f, 2), Vec3(1.3f, -0.3f, -2), point, 0.5f));
    const float z = std::sqrt(0.25f - 0.18f);
    ExpectNear(point, 1.3f, -0.3f, z, 1e-5f);
    // Farther out than the radius, nothing is touched.
    EXPECT_FALSE(t.IntersectsRay(Vec3(0.5f, -0.6f, 2), Vec3(0.5f, -0.6f, -2), point, 0.5f));
    EXPECT_FALSE(t.IntersectsRay(Vec3(1.4f, -0.4f, 2), Vec3(1.4f, -0.4f, -2), point, 0.5f));
    // A slanted sweep that passes beside the face and reaches the edge sideways.
    ASSERT_TRUE(t.IntersectsRay(Vec3(0.5f, -2, 0.7f), Vec3(0.5f, 2, -0.5f), point, 0.5f));
    EXPECT_LE(point.Subtract(Vec3(0.5f, 0, 0)).Length(), 0.5f + 1e-5f);
}
