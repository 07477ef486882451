/*
 * Tests Plane: construction from coefficients, from a point and a non-unit normal, and from a
 * triangle's corner order. It also covers signed distance, segment crossing, Invert, Inverse and
 * Normalize, the meeting point of three planes, and the text form.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathSupport.h"
#include "Math/Plane.h"
#include "Math/Triangle.h"

using namespace Veltrane;
using VeltraneTest::ExpectVec3;

namespace
{
    void ExpectPlane(const Plane& p, const float a, const float b, const float c, const float d)
    {
        EXPECT_EQ(p.a, a);
        EXPECT_EQ(p.b, b);
        EXPECT_EQ(p.c, c);
        EXPECT_EQ(p.d, d);
    }
}

TEST(Plane, ConstructorsKeepTheNormalLength)
{
    ExpectPlane(Plane(), 0, 0, 0, 0);
    ExpectPlane(Plane(1, 2, 3, 4), 1, 2, 3, 4);
    Vec3 point(0, 5, 0);
    // d = -(normal . point) = -(2 * 5) = -10. Distances are scaled by the normal's length, so y =
    // 6 gives 2 * 6 - 10 = 2.
    const Plane p(point, Vec3(0, 2, 0));
    ExpectPlane(p, 0, 2, 0, -10);
    EXPECT_EQ(p.DistanceToPoint(Vec3(0, 6, 0)), 2);
    EXPECT_EQ(p.DistanceToPoint(0, 4, 0), -2);
    ExpectVec3(p.GetNormal(), 0, 2, 0);
    Plane copy;
    EXPECT_EQ(copy.GetClass(), 0);
    EXPECT_EQ(copy.GetClassName(), "Plane");
}

TEST(Plane, PlaneOfATriangleFollowsTheCornerOrder)
{
    ExpectPlane(Plane(Triangle(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0))), 0, 0, 1, 0);
    // Swapping the first two corners flips the normal to -z.
    ExpectPlane(Plane(Triangle(Vec3(1, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0))), 0, 0, -1, 0);
    // Edges of length 2 still give a unit normal, and d = -2 puts the plane at z = 2.
    ExpectPlane(Plane(Triangle(Vec3(0, 0, 2), Vec3(2, 0, 2), Vec3(0, 2, 2))), 0, 0, 1, -2);
    // Collinear corners give the zero normal.
    ExpectPlane(Plane(Triangle(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2))), 0, 0, 0, 0);
}

TEST(Plane, SegmentsCrossOnlyFromFrontToBack)
{
    const Plane plane(0, 1, 0, 0);
    struct Case
    {
        Vec3 p0, p1;
        bool crosses;
        Vec3 point;
    };
    // A segment starting on the plane and going behind counts as crossing; one lying in the plane
    // does not. For (2, 3) to (4, -1), the crossing is 3/4 of the way along, at x = 2 + 0.75 * 2 =
    // 3.5.
    const Case cases[] = {
        {Vec3(0, 1, 0), Vec3(0, -1, 0), true, Vec3(0, 0, 0)},
        {Vec3(0, -1, 0), Vec3(0, 1, 0), false, Vec3()},
        {Vec3(1, 1, 0), Vec3(2, 1, 0), false, Vec3()},
        {Vec3(0, 0, 0), Vec3(0, -1, 0), true, Vec3(0, 0, 0)},
        {Vec3(2, 3, 0), Vec3(4, -1, 0), true, Vec3(3.5f, 0, 0)},
        {Vec3(0, 0, 0), Vec3(1, 0, 0), false, Vec3()},
    };
    for (const Case& c : cases)
    {
        // point is written only when a crossing is reported, so the 9s must survive every false
        // case.
        Vec3 point(9, 9, 9);
        EXPECT_EQ(plane.IntersectsLine(c.p0, c.p1, point), c.crosses);
        if (c.crosses) ExpectVec3(point, c.point.x, c.point.y, c.point.z);
        else ExpectVec3(point, 9, 9, 9);
    }
}

TEST(Plane, InvertInverseAndNormalize)
{
    Plane p(0, 1, 0, -2);
    const Plane inverse = p.Inverse();
    ExpectPlane(p, 0, 1, 0, -2);
    EXPECT_EQ(&p.Invert(), &p);
    // Invert negates all four coefficients, so zeros become -0. Inverse returns a copy and leaves
    // p unchanged.
    ExpectPlane(p, -0.0f, -1, -0.0f, 2);
    EXPECT_TRUE(std::signbit(p.a) && std::signbit(p.c));
    ExpectPlane(inverse, -0.0f, -1, -0.0f, 2);
    Plane n(0, 2, 0, -2);
    EXPECT_EQ(&n.Normalize(), &n);
    // Only a, b and c are divided by the normal length of 2; d stays -2. A zero normal gives NaN.
    ExpectPlane(n, 0, 1, 0, -2);
    Plane zero;
    zero.Normalize();
    EXPECT_TRUE(std::isnan(zero.a));
}

TEST(Plane, ThreePlanesMeetInOnePoint)
{
    const Plane x(1, 0, 0, -1);
    const Plane y(0, 1, 0, -2);
    const Plane z(0, 0, 1, -3);
    // Each plane is at minus its d along its axis, so the three meet at (1, 2, 3). Two parallel
    // planes give non-finite components.
    ExpectVec3(x.IntersectsPlanes(y, z), 1, 2, 3);
    const Vec3 parallel = x.IntersectsPlanes(Plane(1, 0, 0, -5), z);
    EXPECT_FALSE(std::isfinite(parallel.x) && std::isfinite(parallel.y) && std::isfinite(parallel.z));
}

TEST(Plane, TextFormEndsWithALineFeed)
{
    EXPECT_EQ(Plane(1, 0, 0, -1).ToString(), "1.000000, 0.000000, 0.000000, -1.000000\n");
    Plane p(1, 0, 0, -1);
    Object* object = &p;
    // Called through an Object pointer, ToString gives the address text, not the coefficients.
    EXPECT_EQ(object->ToString(), Object::GetAddress(object));
}
