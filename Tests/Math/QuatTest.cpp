#include <gtest/gtest.h>

#include <cmath>

#include "MathSupport.h"
#include "Math/Mat4.h"
#include "Math/Quat.h"

using namespace Veltrane;
using VeltraneTest::ExpectNear;

namespace
{
    const float Tolerance = 1e-5f;

    void ExpectQuat(const Quat& q, const float x, const float y, const float z, const float w)
    {
        EXPECT_EQ(q.x, x);
        EXPECT_EQ(q.y, y);
        EXPECT_EQ(q.z, z);
        EXPECT_EQ(q.w, w);
    }

    // Rows i, j, k of two matrices agree to float precision.
    void ExpectSameRotation(const Mat4& a, const Mat4& b, const float tolerance)
    {
        const Vec4* const left[] = {&a.i, &a.j, &a.k};
        const Vec4* const right[] = {&b.i, &b.j, &b.k};
        for (int row = 0; row < 3; ++row)
        {
            EXPECT_NEAR(left[row]->x, right[row]->x, tolerance) << "row " << row;
            EXPECT_NEAR(left[row]->y, right[row]->y, tolerance) << "row " << row;
            EXPECT_NEAR(left[row]->z, right[row]->z, tolerance) << "row " << row;
        }
    }

    Mat4 RotationOf(const Quat& q)
    {
        Mat4 m;
        m.MakeRotation(q);
        return m;
    }

    Mat4 RotationOf(const float pitch, const float yaw, const float roll)
    {
        Mat4 m;
        m.MakeRotation(pitch, yaw, roll);
        return m;
    }
}

TEST(Quat, ConstructorsAndIdentity)
{
    ExpectQuat(Quat(), 0, 0, 0, 1);
    ExpectQuat(Quat(Vec3(0, 0, 0)), 0, 0, 0, 1);
    ExpectQuat(Quat(1, 2, 3, 4), 1, 2, 3, 4);
    ExpectQuat(Quat(std::string("1,2")), 1, 2, 2, 2);
    ExpectQuat(Quat(std::string("1,2,3,4,5")), 1, 2, 3, 4);
    ExpectQuat(Quat(std::string("")), 0, 0, 0, 0);
    Quat q;
    EXPECT_EQ(q.GetClass(), 0);
    EXPECT_EQ(q.GetClassName(), "Quat");
    EXPECT_EQ(Quat(0.5f, -1, 0, 1).ToString(), "0.500000,-1.000000,0.000000,1.000000");
}

TEST(Quat, EulerAnglesUseNegatedHalfAngles)
{
    const Quat q(Vec3(0, 90, 0));
    EXPECT_EQ(q.x, 0);
    EXPECT_TRUE(std::signbit(q.x));
    EXPECT_TRUE(std::signbit(q.y));
    ExpectNear(q, 0, -0.7071068f, 0, 0.7071068f, 1e-7f);
    // Its matrix turns the x axis to -z, as the matrix builder does for yaw -90.
    const Mat4 m = RotationOf(q);
    ExpectNear(m * Vec3(1, 0, 0), 0, 0, -1, Tolerance);
    ExpectSameRotation(m, RotationOf(0, -90, 0), Tolerance);
}

TEST(Quat, NegativeAnglesAreReducedFirst)
{
    const Quat reduced(Vec3(-30, 0, 0));
    const Quat positive(Vec3(330, 0, 0));
    ExpectQuat(reduced, positive.x, positive.y, positive.z, positive.w);
    // Half of 330 lies past 90, so the result is the negation of the unreduced quaternion.
    EXPECT_LT(reduced.w, 0);
}

TEST(Quat, MatrixAndQuaternionRoutesAgreeOnPitchAndRollAndTurnYawOppositeWays)
{
    const float angles[][3] = {{30, 40, 50}, {10, -20, 70}, {-45, 120, -30}, {90, 0, 0}, {0, 0, 180}, {179, 359, 1}};
    for (const auto& a : angles)
    {
        SCOPED_TRACE(testing::Message() << a[0] << ", " << a[1] << ", " << a[2]);
        ExpectSameRotation(RotationOf(Quat(Vec3(a[0], a[1], a[2]))), RotationOf(a[0], -a[1], a[2]), Tolerance);
    }
}

TEST(Quat, EulerAnglesReadBack)
{
    const float angles[][3] = {{30, 40, 50}, {10, -20, 70}, {-45, 120, -30}, {0, 0, 0}, {89, 10, 20}};
    for (const auto& a : angles)
    {
        SCOPED_TRACE(testing::Message() << a[0] << ", " << a[1] << ", " << a[2]);
        ExpectNear(Vec3(Quat(Vec3(a[0], a[1], a[2]))), a[0], a[1], a[2], 2e-3f);
    }
    // An equivalent set with pitch inside [-90, 90].
    ExpectNear(Vec3(Quat(Vec3(120, 10, 20))), 60, -170, -160, 2e-3f);
}

TEST(Quat, EulerAnglesAtThePoleFoldRollIntoYaw)
{
    const Quat q(Vec3(90, 30, 20));
    const Vec3 angles(q);
    EXPECT_EQ(angles.z, 0);
    EXPECT_NEAR(angles.x, 90, 0.05f);
    // The folded angles still describe the same rotation, to the precision left at the pole.
    ExpectSameRotation(RotationOf(Quat(angles)), RotationOf(q), 1e-3f);
    // Just outside the pole zone the general formulas still apply.
    EXPECT_NE(Vec3(Quat(Vec3(88, 30, 20))).z, 0);
}

TEST(Quat, AngleAndAxisKeepTheAxisLength)
{
    const Quat q(90, Vec3(0, 2, 0));
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.z, 0);
    EXPECT_FLOAT_EQ(q.y, 1.4142135f);
    EXPECT_FLOAT_EQ(q.w, 0.7071068f);
}

TEST(Quat, ProductInverseAndNormalize)
{
    // (i * j) = k in Hamilton's convention.
    ExpectQuat(Quat(1, 0, 0, 0) * Quat(0, 1, 0, 0), 0, 0, 1, 0);
    ExpectQuat(Quat(0, 1, 0, 0).Multiply(Quat(1, 0, 0, 0)), 0, 0, -1, 0);
    ExpectQuat(Quat(0.5f, 0.5f, 0.5f, 0.5f).Inverse(), -0.5f, -0.5f, -0.5f, 0.5f);
    EXPECT_EQ(Quat(1, 2, 3, 4).Dot(Quat(1, 1, 1, 1)), 10);
    ExpectQuat(Quat(1, 0, 0, 5) ^ Quat(0, 1, 0, 7), 0, 0, 1, 5);
    ExpectQuat(Quat(1, 2, 3, 4).Cross(Quat(4, 5, 6, 9)), -3, 6, -3, 4);
    ExpectQuat(Quat(0, 3, 0, 4).Normalize(), 0, 0.6f, 0, 0.8f);
    EXPECT_TRUE(std::isnan(Quat(0, 0, 0, 0).Normalize().w));
    // The matrix rows of a quaternion are those of its conjugate's column matrix, so a
    // product of quaternions matches the product of their matrices in reverse order.
    const Quat a(Vec3(20, 30, 40));
    const Quat b(Vec3(-10, 50, 5));
    ExpectSameRotation(RotationOf(a * b), RotationOf(b) * RotationOf(a), Tolerance);
}

TEST(Quat, SlerpTakesTheShorterWay)
{
    const Quat a(Vec3(0, 0, 0));
    const Quat b(Vec3(0, 90, 0));
    ExpectQuat(a.Slerp(b, 0), a.x, a.y, a.z, a.w);
    ExpectNear(a.Slerp(b, 1), b.x, b.y, b.z, b.w, 1e-6f);
    ExpectNear(a.Slerp(b, 0.5f), 0, -0.3826834f, 0, 0.9238795f, 1e-6f);
    // With a negative dot product the far end is -q.
    const Quat negated(-b.x, -b.y, -b.z, -b.w);
    ExpectNear(a.Slerp(negated, 1), b.x, b.y, b.z, b.w, 1e-6f);
    ExpectNear(a.Slerp(negated, 0.5f), 0, -0.3826834f, 0, 0.9238795f, 1e-6f);
    // A dot product of exactly 1 keeps the linear weights.
    const Quat same(0, 0, 0, 1);
    ExpectQuat(same.Slerp(same, 0.25f), 0, 0, 0, 1);
    ExpectQuat(Quat(0, 0, 0, 2).Slerp(Quat(0, 0, 0, 2), 0.25f), 0, 0, 0, 2);
}

TEST(Quat, AverageOmega)
{
    const Quat a(Vec3(0, 0, 0));
    const Vec3 zero = a.GetAverageOmega(a, 1);
    VeltraneTest::ExpectVec3(zero, 0, 0, 0);
    // A quarter turn about y in 2 time units is 45 degrees per unit.
    const Quat b(90, Vec3(0, 1, 0));
    ExpectNear(a.GetAverageOmega(b, 2), 0, 45, 0, 1e-3f);
    // The negated target is the same rotation and gives the same velocity.
    ExpectNear(a.GetAverageOmega(Quat(-b.x, -b.y, -b.z, -b.w), 2), 0, 45, 0, 1e-3f);
}

TEST(Quat, AngleAxisOfAQuaternion)
{
    float angle = -1;
    Vec3 axis(9, 9, 9);
    Quat().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0);
    VeltraneTest::ExpectVec3(axis, 0, 0, 0);
    Quat(60, Vec3(0, 0, 1)).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 60, 1e-3f);
    ExpectNear(axis, 0, 0, 1, 1e-5f);
}
