/*
 * Checks dVec3, which stores doubles but rounds to float in the scalar factors of * and /, in Dot,
 * in Length, in the Normalize divisor and in its binary form. It also checks conversions between
 * dVec3, Vec3 and Quat, and the lexicographic order of iVec3 and iVec4.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MathSupport.h"
#include "Math/Quat.h"
#include "Math/dVec3.h"
#include "Math/iVec3.h"
#include "Math/iVec4.h"

using namespace Veltrane;

namespace
{
    // Comparisons are exact, because these tests tell double results apart from float-rounded
    // ones.
    void ExpectDVec3(const dVec3& v, const double x, const double y, const double z)
    {
        EXPECT_EQ(v.x, x);
        EXPECT_EQ(v.y, y);
        EXPECT_EQ(v.z, z);
    }
}

TEST(dVec3, ConstructorsAndParserKeep64Bits)
{
    ExpectDVec3(dVec3(), 0, 0, 0);
    ExpectDVec3(dVec3(2), 2, 2, 2);
    ExpectDVec3(dVec3(1, 2), 1, 2, 2);
    ExpectDVec3(dVec3(0.1, 0.2, 0.3), 0.1, 0.2, 0.3);
    // A Vec3 widens its float values, so 0.1f stays distinct from 0.1.
    ExpectDVec3(dVec3(Vec3(0.1f, 2, 3)), static_cast<double>(0.1f), 2, 3);
    ExpectDVec3(dVec3(std::string("0.1, 5")), 0.1, 5, 5);
    ExpectDVec3(dVec3(std::string("")), 0, 0, 0);
    // Narrowing to Vec3 turns 1e300 into infinity; -0 passes the check because it equals 0.
    const Vec3 narrowed(dVec3(0.1, 1e300, -0.0));
    VeltraneTest::ExpectVec3(narrowed, 0.1f, std::numeric_limits<float>::infinity(), 0);
    dVec3 v;
    EXPECT_EQ(v.GetClass(), 0);
    EXPECT_EQ(v.GetClassName(), "dVec3");
    v.r = 4;
    EXPECT_EQ(v.x, 4);
}

// A factor passed to * or / is rounded to 0.1f first, while *= and /= use the full double 0.1.
TEST(dVec3, NumberFactorsOfTheOperatorsAreRoundedTo32BitsButNotInPlace)
{
    const dVec3 one(1, 1, 1);
    EXPECT_EQ((one * 0.1).x, static_cast<double>(0.1f));
    EXPECT_EQ((one / 0.1).x, 1.0 / static_cast<double>(0.1f));
    dVec3 scaled = one;
    scaled *= 0.1;
    EXPECT_EQ(scaled.x, 0.1);
    dVec3 divided = one;
    divided /= 0.1;
    EXPECT_EQ(divided.x, 1.0 / 0.1);
}

TEST(dVec3, Arithmetic)
{
    const dVec3 a(1, 2, 3);
    const dVec3 b(4, 5, 6);
    ExpectDVec3(a + b, 5, 7, 9);
    ExpectDVec3(a - b, -3, -3, -3);
    ExpectDVec3(a * b, 4, 10, 18);
    ExpectDVec3(b / a, 4, 2.5, 2);
    ExpectDVec3(a + Vec3(0.5f), 1.5, 2.5, 3.5);
    ExpectDVec3(a - Vec3(0.5f), 0.5, 1.5, 2.5);
    ExpectDVec3(a ^ b, -3, 6, -3);
    ExpectDVec3(-a, -1, -2, -3);
    ExpectDVec3(a.Inverse(), -1, -2, -3);
    // The dot product returns a float.
    EXPECT_EQ(a % b, 32.0f);
    dVec3 c = a;
    EXPECT_EQ(&(c += b), &c);
    EXPECT_EQ(&(c -= a), &c);
    EXPECT_EQ(&(c *= a), &c);
    EXPECT_EQ(&(c /= b), &c);
    ExpectDVec3(c, 1, 2, 3);
    // The dot product is summed in 64 bits and only then rounded.
    EXPECT_EQ(dVec3(1e-9, 1, 0).Dot(dVec3(1, 1, 0)), static_cast<float>(1.0 + 1e-9));
}

// Length returns a float, while DistanceToPoint keeps the full double; a zero vector normalizes to
// zero.
TEST(dVec3, LengthsAndNormalize)
{
    const dVec3 ones(1, 1, 1);
    EXPECT_EQ(ones.Length(), 1.7320508f);
    EXPECT_EQ(dVec3().DistanceToPoint(ones), 1.7320508075688772);
    EXPECT_EQ(dVec3().DistanceToPoint(Vec3(1, 1, 1)), 1.7320508075688772);
    ExpectDVec3(dVec3().Normalize(), 0, 0, 0);
    // The components are divided by the length rounded to 32 bits.
    const dVec3 unit = ones.Normalize();
    EXPECT_EQ(unit.x, 1.0 / static_cast<double>(1.7320508f));
}

TEST(dVec3, IndexComparisonAndText)
{
    dVec3 v(1, 2, 3);
    EXPECT_EQ(&v[1], &v.y);
    EXPECT_EQ(&v[2], &v.z);
    // An index past the end falls back to x.
    EXPECT_EQ(&v[5], &v.x);
    EXPECT_TRUE(v == dVec3(1, 2, 3));
    // A difference of 1e-12 is visible to equality and ordering because the components stay
    // double.
    EXPECT_TRUE(v != dVec3(1, 2, 3 + 1e-12));
    EXPECT_TRUE(v < dVec3(1, 2, 3 + 1e-12));
    EXPECT_TRUE(dVec3(2, 0, 0) > dVec3(1, 9, 9));
    EXPECT_FALSE(v < v);
    EXPECT_FALSE(v > v);
    dVec3 text(0.1, -2, 1234567.5);
    EXPECT_EQ(text.ToString(), "0.100000, -2.000000, 1234567.500000");
    EXPECT_EQ(std::string(text), "0.100000, -2.000000, 1234567.500000");
    EXPECT_EQ(text.Debug(), "_{0.1,-2,1.23457e+06}");
}

// Three 4-byte floats make 12 bytes, so reading back yields the float-rounded values.
TEST(dVec3, BinaryFormWrites32BitFloats)
{
    auto stream = VeltraneTest::MemoryStream();
    dVec3 v(0.1, 0.2, 0.3);
    v.Serialize(stream.get());
    EXPECT_EQ(stream->GetSize(), 12);
    stream->Seek(0);
    dVec3 back;
    back.Deserialize(stream.get());
    ExpectDVec3(back, static_cast<double>(0.1f), static_cast<double>(0.2f), static_cast<double>(0.3f));
}

// For an ordinary rotation, dVec3 and Vec3 extract identical angles from a quaternion. At a pitch
// of 90, Vec3 sets z to 0, while dVec3 keeps computing all three angles.
TEST(dVec3, EulerAnglesOfAQuaternionHaveNoPoleCase)
{
    const Quat q(Vec3(30, 40, 50));
    const dVec3 wide(q);
    const Vec3 narrow(q);
    EXPECT_EQ(wide.x, narrow.x);
    EXPECT_EQ(wide.y, narrow.y);
    EXPECT_EQ(wide.z, narrow.z);
    // At a pitch of 90 the general formulas stand where Vec3 folds roll into yaw.
    const Quat pole(Vec3(90, 30, 20));
    const dVec3 atPole(pole);
    EXPECT_NEAR(std::fabs(atPole.x), 90, 0.1);
    EXPECT_EQ(Vec3(pole).z, 0);
}

// Integer vectors order lexicographically, and default construction gives zero in every component.
TEST(iVec, OrderIsLexicographic)
{
    EXPECT_TRUE(iVec3(1, 9, 9) < iVec3(2, 0, 0));
    EXPECT_TRUE(iVec3(1, 2, 3) < iVec3(1, 2, 4));
    EXPECT_TRUE(iVec3(2, 0, 0) > iVec3(1, 9, 9));
    EXPECT_FALSE(iVec3(1, 2, 3) < iVec3(1, 2, 3));
    EXPECT_FALSE(iVec3(1, 2, 3) > iVec3(1, 2, 3));
    EXPECT_TRUE(iVec4(1, 2, 3, 4) < iVec4(1, 2, 3, 5));
    EXPECT_TRUE(iVec4(1, 2, 4, 0) > iVec4(1, 2, 3, 9));
    EXPECT_FALSE(iVec4(1, 2, 3, 4) < iVec4(1, 2, 3, 4));
    const iVec4 zero;
    EXPECT_EQ(zero.x + zero.y + zero.z + zero.w, 0);
    const iVec3 origin;
    EXPECT_EQ(origin.x + origin.y + origin.z, 0);
}
