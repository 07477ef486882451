/*
 * Checks AABB against a cube from (0,0,0) to (2,2,2): its derived center, size and radius, its
 * text forms, point, box, segment and plane tests with margins, union by Add, and its binary form.
 * Each table-driven test states the expected result for every case.
 */
#include <gtest/gtest.h>

#include "MathSupport.h"
#include "Math/AABB.h"

using namespace Veltrane;
using VeltraneTest::ExpectVec3;

namespace
{
    // Its center is (1,1,1) and its size (2,2,2), so its radius is half the diagonal: sqrt(12) / 2
    // = sqrt(3) = 1.7320508.
    const AABB Cube(Vec3(0, 0, 0), Vec3(2, 2, 2));
}

TEST(AABB, DerivedMembersFollowMinAndMax)
{
    ExpectVec3(Cube.center, 1, 1, 1);
    ExpectVec3(Cube.size, 2, 2, 2);
    EXPECT_FLOAT_EQ(Cube.radius, 1.7320508f);
    const AABB empty;
    ExpectVec3(empty.max, 0, 0, 0);
    EXPECT_EQ(empty.radius, 0);

    // The six numbers act as two corners, (2,0,5) and (0,3,1), sorted per axis into min (0,0,1)
    // and max (2,3,5).
    const AABB sorted(2, 0, 5, 0, 3, 1);
    ExpectVec3(sorted.min, 0, 0, 1);
    ExpectVec3(sorted.max, 2, 3, 5);
    // Two points are kept as they are, even reversed.
    const AABB reversed(Vec3(2, 2, 2), Vec3(0, 0, 0));
    ExpectVec3(reversed.size, -2, -2, -2);
    // The radius of the reversed box matches the cube's, because the length of the negative size
    // is the same.
    EXPECT_FLOAT_EQ(reversed.radius, 1.7320508f);

    AABB box;
    box.max = Vec3(4, 0, 0);
    // Changing a member does not refresh the derived values by itself; Update recomputes them and
    // returns the box for chaining.
    EXPECT_EQ(&box.Update(), &box);
    ExpectVec3(box.center, 2, 0, 0);
}

TEST(AABB, TextForms)
{
    AABB box = Cube;
    EXPECT_EQ(box.Debug(), "{min=_{0,0,0},max=_{2,2,2},center=_{1,1,1},size=_{2,2,2},radius=1.73205}");
    EXPECT_EQ(box.ToString(), "0.000000, 0.000000, 0.000000; 2.000000, 2.000000, 2.000000");
    EXPECT_EQ(box.GetClassName(), "AABB");
    // AABB reports class number 0.
    EXPECT_EQ(box.GetClass(), 0);
}

TEST(AABB, PointsWithMargins)
{
    struct Case
    {
        Vec3 p;
        float margin;
        bool inside;
        float distance;
    };
    // The margin grows the box on every side, and the distance is measured to the grown box. For
    // example, at (5,1,1) a margin of 1 reaches x = 3, leaving 2; a margin of 4 reaches x = 6, so
    // the point is inside. A point on a face counts as inside.
    const Case cases[] = {
        {Vec3(2, 2, 2), 0, true, 0},
        {Vec3(2.5f, 1, 1), 0.5f, true, 0},
        {Vec3(2.5f, 1, 1), 0.4f, false, 0.1f},
        {Vec3(5, 1, 1), 0, false, 3},
        {Vec3(5, 1, 1), 1, false, 2},
        {Vec3(5, 1, 1), 4, true, 0},
        {Vec3(3, 3, 2), 0, false, 1.4142135f},
        {Vec3(-1, -1, -1), 0, false, 1.7320508f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y << ", " << c.p.z << " margin " << c.margin);
        EXPECT_EQ(Cube.IntersectsPoint(c.p, c.margin), c.inside);
        EXPECT_FLOAT_EQ(Cube.DistanceToPoint(c.p, c.margin), c.distance);
    }
}

TEST(AABB, BoxTests)
{
    struct Case
    {
        AABB other;
        bool intersects, contains, onEdge;
    };
    // Across these cases, onEdge holds when some face of the other box lies in a face plane of the
    // cube, as with y = 0 in the fourth case; it does not depend on containment.
    const Case cases[] = {
        {AABB(Vec3(2, 0, 0), Vec3(3, 2, 2)), true, false, true},
        {Cube, true, true, true},
        {AABB(Vec3(0.5f, 0.5f, 0.5f), Vec3(1, 1, 1)), true, true, false},
        {AABB(Vec3(0.5f, 0, 0.5f), Vec3(1, 1, 1)), true, true, true},
        {AABB(Vec3(2.1f, 0.5f, 0.5f), Vec3(3, 2.5f, 2.5f)), false, false, false},
        {AABB(Vec3(-1, -1, -1), Vec3(3, 3, 3)), true, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Cube.IntersectsAABB(c.other, 0), c.intersects);
        EXPECT_EQ(Cube.ContainsAABB(c.other), c.contains);
        EXPECT_EQ(Cube.IsOnEdge(c.other), c.onEdge);
    }
    // Only this box is grown by the margin.
    EXPECT_TRUE(Cube.IntersectsAABB(AABB(Vec3(2.1f, 0, 0), Vec3(3, 2, 2)), 0.2f));
}

TEST(AABB, AddMakesTheUnion)
{
    AABB box = Cube;
    box.Add(AABB(Vec3(-1, 1, 1), Vec3(1, 5, 1)));
    ExpectVec3(box.min, -1, 0, 0);
    ExpectVec3(box.max, 2, 5, 2);
    ExpectVec3(box.center, 0.5f, 2.5f, 1);
}

TEST(AABB, SegmentsMeetTheEnlargedBox)
{
    struct Case
    {
        Vec3 p0, p1;
        float margin;
        bool meets;
    };
    // The line at y = 3 is 1 above the cube's top, so a margin of 0.99 misses and a margin of 1
    // just touches. A zero-length segment inside the box counts as meeting it.
    const Case cases[] = {
        {Vec3(-1, 1, 1), Vec3(3, 1, 1), 0, true},
        {Vec3(-2, 1, 1), Vec3(-1, 1, 1), 0, false},
        {Vec3(-1, 3, 1), Vec3(1, 3, 1), 0, false},
        {Vec3(-1, 3, 1), Vec3(1, 3, 1), 0.99f, false},
        {Vec3(-1, 3, 1), Vec3(1, 3, 1), 1, true},
        {Vec3(1, 1, 1), Vec3(1, 1, 1), 0, true},
        {Vec3(-1, -1, -1), Vec3(3, 3, 3), 0, true},
        {Vec3(-1, 1, 3), Vec3(3, 1, -1), 0, true},
        // The line through the ends meets the box, the segment stops short of it.
        {Vec3(-3, 1, 1), Vec3(-1, 1.5f, 1), 0, false},
        {Vec3(-1, 0, 1), Vec3(0, -1, 1), 0, false},
        {Vec3(-1, 1.5f, 1), Vec3(1.5f, -1, 1), 0, true},
        {Vec3(3, 3, 3), Vec3(2, 2, 2), 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.p0.x << ", " << c.p0.y << ", " << c.p0.z << ") to (" << c.p1.x
                                        << ", " << c.p1.y << ", " << c.p1.z << ") margin " << c.margin);
        EXPECT_EQ(Cube.IntersectsLine(c.p0, c.p1, c.margin), c.meets);
        // Each segment is also checked with its ends swapped, so the result cannot depend on
        // direction.
        EXPECT_EQ(Cube.IntersectsLine(c.p1, c.p0, c.margin), c.meets);
    }
}

TEST(AABB, PlaneSides)
{
    // 0 marks a plane crossing the box, while 1 and -1 mark the two sides. The x = 2 face touching
    // a plane still gives -1, and a flat box lying in the plane gives 0.
    EXPECT_EQ(Cube.IntersectsPlane(Plane(1, 0, 0, -1)), 0);
    EXPECT_EQ(Cube.IntersectsPlane(Plane(1, 0, 0, 1)), 1);
    EXPECT_EQ(Cube.IntersectsPlane(Plane(1, 0, 0, -2)), -1);
    EXPECT_EQ(Cube.IntersectsPlane(Plane(-1, 0, 0, -3)), -1);
    EXPECT_EQ(AABB(Vec3(0, 0, 0), Vec3(0, 2, 2)).IntersectsPlane(Plane(1, 0, 0, 0)), 0);
}

TEST(AABB, BinaryFormIsMinThenMax)
{
    auto stream = VeltraneTest::MemoryStream();
    AABB source(Vec3(-1, 0, 1), Vec3(3, 4, 5));
    source.Serialize(stream.get());
    // 24 bytes is six 4-byte floats: min then max. Center, size and radius are not stored but
    // recomputed by Deserialize.
    EXPECT_EQ(stream->GetSize(), 24);
    stream->Seek(0);
    AABB box;
    box.Deserialize(stream.get());
    ExpectVec3(box.min, -1, 0, 1);
    ExpectVec3(box.max, 3, 4, 5);
    ExpectVec3(box.center, 1, 2, 3);
    ExpectVec3(box.size, 4, 4, 4);
    EXPECT_EQ(box.radius, source.radius);
}
