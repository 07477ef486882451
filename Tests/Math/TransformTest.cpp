/*
 * Checks that Transform converts points, directions, normals, rotations, planes and boxes from a
 * source space into a destination space. Each space can be given as a matrix, a matrix pointer, an
 * Entity pointer, or null or IDENTITY for the world. Most expected values are computed by applying
 * the source matrix and then the inverse of the destination matrix. The EntitySpaces fixture
 * installs SpaceOf as Transform::EntityMatrix before each of its tests and removes it afterwards.
 * The entity forms then resolve First and Second to whatever the Spaces array holds, so each test
 * fills Spaces before calling them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathSupport.h"
#include "Math/Transform.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using VeltraneTest::Affine;
using VeltraneTest::ExpectNear;
using VeltraneTest::ExpectVec3;

namespace
{
    // Builds a pure translation so a test can pass an offset inline; for example, Translation(5,
    // 6, 7) carries the origin to (5, 6, 7).
    Mat4 Translation(const float x, const float y, const float z)
    {
        Mat4 m;
        m.MakeTranslation(x, y, z);
        return m;
    }

    // Stand-in entity spaces for the seam the entity subsystem fills in.
    Mat4 Spaces[2];
    // First and Second carry the addresses of Spaces[0] and Spaces[1], so assigning to Spaces
    // changes the matrix each pointer resolves to.
    Entity* const First = reinterpret_cast<Entity*>(&Spaces[0]);
    Entity* const Second = reinterpret_cast<Entity*>(&Spaces[1]);
    // Reverses the cast on First and Second, turning an Entity pointer back into the matrix it was
    // made from; it is the hook the fixture installs.
    const Mat4* SpaceOf(Entity* entity) { return reinterpret_cast<const Mat4*>(entity); }

    class EntitySpaces : public testing::Test
    {
    protected:
        // Installing the hook per test keeps the entity forms working only inside this fixture.
        void SetUp() override { Transform::EntityMatrix = SpaceOf; }
        // Resetting to nullptr leaves tests outside the fixture without a hook, which the assert
        // check on entity forms depends on.
        void TearDown() override { Transform::EntityMatrix = nullptr; }
    };

    // Also checks the centre against the midpoint of min and max, so a box whose centre was not
    // recomputed fails.
    void ExpectBox(const AABB& box, const Vec3& min, const Vec3& max, const float tolerance)
    {
        ExpectNear(box.min, min.x, min.y, min.z, tolerance);
        ExpectNear(box.max, max.x, max.y, max.z, tolerance);
        ExpectNear(box.center, (min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2, tolerance);
    }
}

// Null pointers and IDENTITY both stand for the world on either side, so every form must hand its
// input back; Euler angles round-trip through a quaternion, hence the 2e-3 tolerance.
TEST(Transform, WorldToWorldReturnsTheInput)
{
    const Vec3 p(1, -2, 3);
    const Quat q(Vec3(10, 20, 30));
    ExpectVec3(Transform::Point(p, nullptr, nullptr), 1, -2, 3);
    ExpectVec3(Transform::Point(1, -2, 3, IDENTITY, IDENTITY), 1, -2, 3);
    ExpectVec3(Transform::Vector(p, nullptr, nullptr), 1, -2, 3);
    ExpectVec3(Transform::Vector(1, -2, 3, IDENTITY, IDENTITY), 1, -2, 3);
    // A normal comes back normalized even with no change of space.
    ExpectNear(Transform::Normal(p, nullptr, nullptr), p.Normalize().x, p.Normalize().y, p.Normalize().z, 1e-7f);
    ExpectNear(Transform::Rotation(Vec3(10, 20, 30), nullptr, nullptr), 10, 20, 30, 2e-3f);
    ExpectNear(Transform::Rotation(10, 20, 30, IDENTITY, IDENTITY), 10, 20, 30, 2e-3f);
    const Quat back = Transform::Rotation(q, nullptr, nullptr);
    // q and -q are the same rotation, so the result is flipped onto q's side before the components
    // are compared.
    const float sign = back.Dot(q) < 0 ? -1.0f : 1.0f;
    ExpectNear(back, q.x * sign, q.y * sign, q.z * sign, q.w * sign, 1e-6f);
    const AABB box(Vec3(-1, 0, 1), Vec3(2, 3, 4));
    ExpectBox(TFormAABB(box, nullptr, nullptr), box.min, box.max, 0);
    ExpectBox(Transform::AABB(box, nullptr, nullptr, true), box.min, box.max, 0);
    ExpectBox(Transform::AABB(box, nullptr, nullptr, false), box.min, box.max, 0);
    // The casts pick the matrix-pointer form of TFormPoint for the null arguments.
    ExpectVec3(TFormPoint(p, static_cast<Mat4*>(nullptr), static_cast<Mat4*>(nullptr)), 1, -2, 3);
}

// The expected point is dst.Inverse() * (src * p).
TEST(Transform, PointsGoThroughSourceThenInverseDestination)
{
    const Mat4 src = Affine(Vec3(3, -2, 5), Vec3(20, 35, -50), Vec3(2, 0.5f, 3));
    const Mat4 dst = Affine(Vec3(-1, 4, 0), Vec3(-70, 10, 15), Vec3(1, 2, 1));
    const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-5, 0.5f, 7}};
    for (const auto& c : points)
    {
        const Vec3 p(c[0], c[1], c[2]);
        // With the same space on both sides the point returns only within 1e-5, because the
        // inverted matrix is not exact.
        ExpectNear(TFormPoint(p, src, src), p.x, p.y, p.z, 1e-5f);
        const Vec3 expected = dst.Inverse() * (src * p);
        ExpectVec3(TFormPoint(p, src, dst), expected.x, expected.y, expected.z);
        ExpectVec3(TFormPoint(c[0], c[1], c[2], &src, &dst), expected.x, expected.y, expected.z);
        const Vec3 world = src * p;
        // A null destination leaves the result in world space, and a null source takes the input
        // as already in world space.
        ExpectVec3(TFormPoint(p, &src, nullptr), world.x, world.y, world.z);
        ExpectNear(TFormPoint(world, nullptr, &src), p.x, p.y, p.z, 1e-5f);
    }
    ExpectVec3(Transform::Point(0, 0, 0, Translation(5, 6, 7), IDENTITY), 5, 6, 7);
}

// Scale applies in the source and is undone in the destination, for example (1, 2, 3) doubled is
// (2, 4, 6), while translation never applies.
TEST(Transform, DirectionsIgnoreTranslationAndKeepScale)
{
    ExpectVec3(TFormVector(Vec3(1, 2, 3), Translation(5, 5, 5), IDENTITY), 1, 2, 3);
    ExpectVec3(TFormVector(1, 2, 3, IDENTITY, Translation(5, 5, 5)), 1, 2, 3);
    Mat4 doubling;
    doubling.MakeScale(Vec3(2, 2, 2));
    ExpectVec3(TFormVector(Vec3(1, 2, 3), doubling, IDENTITY), 2, 4, 6);
    ExpectVec3(TFormVector(Vec3(2, 4, 6), IDENTITY, doubling), 1, 2, 3);
    // Normals are renormalized after conversion: (0, 3, 4) doubled is (0, 6, 8), whose length is
    // 10, giving (0, 0.6, 0.8).
    const Vec3 normal = TFormNormal(Vec3(0, 3, 4), doubling, IDENTITY);
    ExpectNear(normal, 0, 0.6f, 0.8f, 1e-7f);
    ExpectNear(TFormNormal(0, 3, 4, doubling, IDENTITY), 0, 0.6f, 0.8f, 1e-7f);
    // A zero normal comes back as NaN in every component, unlike Vec3::Normalize of zero, which
    // gives zero.
    const Vec3 zero = TFormNormal(Vec3(), doubling, IDENTITY);
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));

    // A yaw of 90 turns the x axis onto -z; the (9, 9, 9) offset has no effect on a direction, and
    // converting into the same space turns it back.
    const Mat4 turned = Affine(Vec3(9, 9, 9), Vec3(0, 90, 0), Vec3(1, 1, 1));
    const Vec3 direction = TFormVector(Vec3(1, 0, 0), turned, IDENTITY);
    ExpectNear(direction, 0, 0, -1, 1e-6f);
    ExpectNear(TFormVector(direction, IDENTITY, turned), 1, 0, 0, 1e-6f);
}

TEST(Transform, RotationsBetweenSpaces)
{
    const Mat4 src = Affine(Vec3(1, 2, 3), Vec3(0, 90, 0), Vec3(2, 2, 2));
    // A yaw of 90 in a space that is itself turned by 90 is a yaw of 180 in the world.
    const Quat world = TFormQuaternion(Quat(Vec3(0, 90, 0)), src, IDENTITY);
    // Rotations are compared as matrix rows rather than as quaternions or angles, since several of
    // those describe one rotation.
    Mat4 expected;
    expected.MakeRotation(Quat(Vec3(0, 180, 0)));
    Mat4 actual;
    actual.MakeRotation(world);
    ExpectNear(actual.i.xyz(), expected.i.x, expected.i.y, expected.i.z, 1e-5f);
    ExpectNear(actual.k.xyz(), expected.k.x, expected.k.y, expected.k.z, 1e-5f);
    // Scale in the matrices does not enter the result.
    EXPECT_NEAR(world.Dot(world), 1, 1e-5f);

    // The Euler-angle form must describe the same world rotation as the quaternion form.
    const Vec3 angles = TFormRotation(Vec3(0, 90, 0), src, IDENTITY);
    Mat4 fromAngles;
    fromAngles.MakeRotation(Quat(angles));
    ExpectNear(fromAngles.i.xyz(), expected.i.x, expected.i.y, expected.i.z, 1e-4f);
    // Converting angles into the space they came from returns them within Euler round-trip
    // precision.
    ExpectNear(TFormRotation(0, 90, 0, src, src), 0, 90, 0, 2e-3f);

    const Quat q(Vec3(30, 40, 50));
    const Quat viaQuaternion = Transform::Rotation(q, src, IDENTITY);
    const Quat direct = TFormQuaternion(q, src, IDENTITY);
    // Exact equality shows that Transform::Rotation on a quaternion gives exactly what
    // TFormQuaternion computes.
    EXPECT_EQ(viaQuaternion.x, direct.x);
    EXPECT_EQ(viaQuaternion.w, direct.w);
    // Given a Quat, TFormRotation returns a Quat, which matches the direct result only up to sign.
    const Quat euler = TFormRotation(q, src, IDENTITY);
    const float sign = euler.Dot(direct) < 0 ? -1.0f : 1.0f;
    ExpectNear(euler, direct.x * sign, direct.y * sign, direct.z * sign, direct.w * sign, 1e-4f);
}

// The converted d is minus the dot of the converted normal with the converted origin, and the
// input d does not enter. Here the origin goes to (0, 5, 0), so d = -5 rather than anything built
// from -7.
TEST(Transform, PlanesTakeTheirOffsetFromTheConvertedOrigin)
{
    const Plane plane(0, 1, 0, -7);
    const Plane moved = TFormPlane(plane, Translation(0, 5, 0), IDENTITY);
    EXPECT_EQ(moved.a, 0);
    EXPECT_EQ(moved.b, 1);
    EXPECT_EQ(moved.c, 0);
    EXPECT_EQ(moved.d, -5);
    Mat4 doubling;
    doubling.MakeScale(Vec3(2, 2, 2));
    // The normal is scaled like a vector and not renormalized, so b becomes 2; the origin stays
    // put, so d stays 0.
    const Plane scaled = Transform::Plane(Plane(0, 1, 0, 0), doubling, IDENTITY);
    EXPECT_EQ(scaled.b, 2);
    EXPECT_EQ(scaled.d, 0);
    // Even with no change of space the offset is rebuilt from the origin, so 3 becomes 0.
    const Plane same = Transform::Plane(Plane(0, 0, 1, 3), nullptr, nullptr);
    EXPECT_EQ(same.c, 1);
    EXPECT_EQ(same.d, 0);
}

// The matrix form converts all corners: a unit cube turned 45 degrees about y reaches sqrt(2)
// along x and z, about the translated centre at x = 10.
TEST(Transform, MatrixBoxesConvertTheirCorners)
{
    const AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    const AABB turned = TFormAABB(box, Affine(Vec3(10, 0, 0), Vec3(0, 45, 0), Vec3(1, 1, 1)), IDENTITY);
    const float r = std::sqrt(2.0f);
    ExpectBox(turned, Vec3(10 - r, -1, -r), Vec3(10 + r, 1, r), 1e-5f);
}

// An Entity pointer with no EntityMatrix hook fails an assert. The call runs in a child process so
// the exit status and message can be checked without ending the test run.
TEST(Transform, EntityFormsNeedTheEntitySubsystemForNonNullEntities)
{
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([] {
        Transform::Point(Vec3(), reinterpret_cast<Entity*>(&Spaces[0]), nullptr);
    });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "Error: Assert failed.\n");
}

// Each entity form must give exactly what the matrix form gives for the matrix the hook returns.
TEST_F(EntitySpaces, EntityFormsReadTheEntityMatrix)
{
    Spaces[0] = Affine(Vec3(3, -2, 5), Vec3(20, 35, -50), Vec3(2, 0.5f, 3));
    Spaces[1] = Translation(1, 1, 1);
    const Vec3 p(1, 2, 3);
    const Vec3 expected = TFormPoint(p, Spaces[0], Spaces[1]);
    ExpectVec3(Transform::Point(p, First, Second), expected.x, expected.y, expected.z);
    ExpectVec3(Transform::Point(1, 2, 3, First, Second), expected.x, expected.y, expected.z);
    const Vec3 vector = TFormVector(p, Spaces[0], IDENTITY);
    ExpectVec3(Transform::Vector(p, First, nullptr), vector.x, vector.y, vector.z);
    const Vec3 normal = TFormNormal(p, IDENTITY, Spaces[0]);
    ExpectVec3(Transform::Normal(1, 2, 3, nullptr, First), normal.x, normal.y, normal.z);
    const Vec3 angles = TFormRotation(Vec3(10, 20, 30), Spaces[0], Spaces[1]);
    ExpectVec3(Transform::Rotation(10, 20, 30, First, Second), angles.x, angles.y, angles.z);
    const Plane plane = TFormPlane(Plane(0, 1, 0, 0), Spaces[0], IDENTITY);
    // Only d is compared.
    EXPECT_EQ(Transform::Plane(Plane(0, 1, 0, 0), First, nullptr).d, plane.d);
}

// The cube rule used by TFormAABB for entities and by Transform::AABB with false keeps the
// converted centre. Its half edge is the box's half diagonal, for example sqrt(3) for the unit
// box, so the result holds the box under any rotation.
TEST_F(EntitySpaces, CubeRuleEnclosesTheBoxForEveryRotation)
{
    const AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    Spaces[0] = Translation(10, 0, 0);
    const float h = std::sqrt(3.0f);
    ExpectBox(TFormAABB(box, First, nullptr), Vec3(10 - h, -h, -h), Vec3(10 + h, h, h), 1e-5f);
    ExpectBox(Transform::AABB(box, First, nullptr, false), Vec3(10 - h, -h, -h), Vec3(10 + h, h, h), 1e-5f);

    // A point box has a zero half diagonal, so only its centre moves.
    const AABB point(Vec3(1, 2, 3), Vec3(1, 2, 3));
    ExpectBox(TFormAABB(point, First, nullptr), Vec3(11, 2, 3), Vec3(11, 2, 3), 0);

    // Exact rule: a box in an entity turned 45 degrees about y.
    Spaces[0] = Affine(Vec3(10, 0, 0), Vec3(0, 45, 0), Vec3(1, 1, 1));
    const float r = std::sqrt(2.0f);
    // With true the exact corner rule applies, giving the tight sqrt(2) extent of the turned box.
    ExpectBox(Transform::AABB(box, First, nullptr, true), Vec3(10 - r, -1, -r), Vec3(10 + r, 1, r), 1e-5f);

    // Scaled source: the half edge grows with the scale.
    Spaces[0] = Affine(Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(2, 2, 2));
    const AABB grown = TFormAABB(box, First, nullptr);
    // Scale 2 doubles the half diagonal, so max.x is 2 * sqrt(3).
    EXPECT_NEAR(grown.max.x, 2 * h, 1e-5f);

    // Into a destination: the cube about the converted centre still holds the box.
    Spaces[1] = Affine(Vec3(5, 0, 0), Vec3(0, 30, 0), Vec3(0.5f, 0.5f, 0.5f));
    const AABB local = TFormAABB(box, nullptr, Second);
    const AABB exact = Transform::AABB(box, nullptr, Second, true);
    // The cube about the converted centre must contain the exact corner box.
    EXPECT_TRUE(local.ContainsAABB(exact));
    const Vec3 centre = TFormPoint(Vec3(), IDENTITY, Spaces[1]);
    ExpectNear(local.center, centre.x, centre.y, centre.z, 1e-5f);
}
