/*
 * Checks Vec2, Vec3 and Vec4: their layout after the Object header, their constructors, parsers
 * and text forms, equality and ordering, arithmetic and binary form. Several behaviours differ
 * between the three types, and the tests pin each difference. These include Normalize on a zero
 * vector, indexing out of range, and whether ToString is reached through an Object pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MathSupport.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"
#include "Math/dVec3.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using VeltraneTest::ExpectVec3;
using VeltraneTest::ExpectVec4;

namespace
{
    // Used to check that equality, ordering and Normalize follow IEEE NaN rules.
    const float NaN = std::numeric_limits<float>::quiet_NaN();
}

// The object header's count of holds fills the padding after its flags: the
// components start right after it, so the values are no larger for it.
TEST(Vectors, ComponentsFollowTheHeaderWithoutPadding)
{
    // Gives the address just past the header's holds field, where the first component must start.
    const auto after = [](const Object& header) {
        return reinterpret_cast<const char*>(&header.holds) + sizeof(header.holds);
    };
    const Vec2 v2;
    const Vec3 v3;
    const Vec4 v4;
    // holds sits directly after deleted, so deleted takes exactly one byte.
    EXPECT_EQ(reinterpret_cast<const char*>(&v2.deleted) + 1, reinterpret_cast<const char*>(&v2.holds));
    EXPECT_EQ(after(v2), reinterpret_cast<const char*>(&v2.x));
    EXPECT_EQ(after(v3), reinterpret_cast<const char*>(&v3.x));
    EXPECT_EQ(after(v4), reinterpret_cast<const char*>(&v4.x));
}

// Components not given copy the last number given, for example Vec3(2, 5) is (2, 5, 5); no numbers
// gives zeros.
TEST(Vectors, ConstructorsRepeatTheLastNumberGiven)
{
    const Vec2 v2(7);
    EXPECT_EQ(v2.x, 7);
    EXPECT_EQ(v2.y, 7);
    ExpectVec3(Vec3(4), 4, 4, 4);
    ExpectVec3(Vec3(2, 5), 2, 5, 5);
    ExpectVec3(Vec3(), 0, 0, 0);
    ExpectVec4(Vec4(3), 3, 3, 3, 3);
    ExpectVec4(Vec4(1, 2), 1, 2, 2, 2);
    ExpectVec4(Vec4(1, 2, 3), 1, 2, 3, 3);
    ExpectVec4(Vec4(Vec3(1, 2, 3), 9), 1, 2, 3, 9);
    ExpectVec4(Vec4(), 0, 0, 0, 0);
}

// GetClass returns 0 for these types while GetClassName still names each one.
TEST(Vectors, AreObjectsWithoutAClassId)
{
    Vec2 v2;
    Vec3 v3;
    Vec4 v4;
    EXPECT_EQ(v2.GetClass(), 0);
    EXPECT_EQ(v3.GetClass(), 0);
    EXPECT_EQ(v4.GetClass(), 0);
    EXPECT_EQ(v2.GetClassName(), "Vec2");
    EXPECT_EQ(v3.GetClassName(), "Vec3");
    EXPECT_EQ(v4.GetClassName(), "Vec4");
}

// r, g, b and a alias x, y, z and w, so writing one is visible through the other.
TEST(Vectors, ColourNamesShareTheStorageOfTheCoordinates)
{
    Vec4 colour(0.1f, 0.2f, 0.3f, 0.4f);
    colour.r = 1;
    colour.a = 2;
    ExpectVec4(colour, 1, 0.2f, 0.3f, 2);
    Vec3 v;
    v.b = 5;
    EXPECT_EQ(v.z, 5);
    Vec2 uv;
    uv.g = 3;
    EXPECT_EQ(uv.y, 3);
}

TEST(Vectors, CopiesCarryTheComponents)
{
    Vec3 source(1, 2, 3);
    Vec3 copy(source);
    Vec3 assigned;
    assigned = source;
    source.x = 9;
    ExpectVec3(copy, 1, 2, 3);
    ExpectVec3(assigned, 1, 2, 3);
}

// Parsing splits at commas and tolerates spaces. A field that is empty or not a number becomes 0,
// extra fields are ignored, and missing fields repeat the last one. For example, ",7" gives (0, 7,
// 7, 7).
TEST(Vectors, ParsersSplitAtCommasAndRepeatTheLastComponent)
{
    struct Case
    {
        const char* text;
        float x, y, z, w;
    };
    const Case cases[] = {
        {"1,2", 1, 2, 2, 2},
        {" 4 , x , 6", 4, 0, 6, 6},
        {"1,2,3,4,5", 1, 2, 3, 4},
        {"3", 3, 3, 3, 3},
        {"", 0, 0, 0, 0},
        {",7", 0, 7, 7, 7},
        {"1.5e1,-2", 15, -2, -2, -2},
    };
    for (const Case& c : cases)
    {
        // Tags any failure with the text being parsed.
        SCOPED_TRACE(c.text);
        // Braces are used because parentheses here would declare a function instead of an object.
        const Vec2 v2{std::string(c.text)};
        EXPECT_EQ(v2.x, c.x);
        EXPECT_EQ(v2.y, c.y);
        ExpectVec3(Vec3(std::string(c.text)), c.x, c.y, c.z);
        ExpectVec4(Vec4(std::string(c.text)), c.x, c.y, c.z, c.w);
    }
}

// 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to 2^24 as 0.1 rounds to 0.1f.
TEST(Vectors, ParsedNumbersAreRoundedTo32Bits)
{
    const Vec3 v(std::string("0.1,16777217"));
    EXPECT_EQ(v.x, 0.1f);
    EXPECT_EQ(v.y, 16777216.0f);
}

// ToString prints fixed six-decimal values separated by ", ". Debug wraps six-significant-digit
// values in "_{...}", so 1e-7 shows as 0.000000 in one and 1e-07 in the other.
TEST(Vectors, TextForms)
{
    Vec3 v3(1, 2.5f, -3);
    EXPECT_EQ(v3.ToString(), "1.000000, 2.500000, -3.000000");
    EXPECT_EQ(std::string(v3), "1.000000, 2.500000, -3.000000");
    EXPECT_EQ(v3.Debug(), "_{1,2.5,-3}");

    Vec2 v2(1234567, 0.0001f);
    EXPECT_EQ(v2.ToString(), "1234567.000000, 0.000100");
    EXPECT_EQ(v2.Debug(), "_{1.23457e+06,0.0001}");

    Vec4 v4(0.5f, 0, -1, 1e-7f);
    EXPECT_EQ(v4.ToString(), "0.500000, 0.000000, -1.000000, 0.000000");
    EXPECT_EQ(v4.Debug(), "_{0.5,0,-1,1e-07}");

    // Huge values print in full rather than being cut off.
    EXPECT_EQ(Vec3(1e30f, 0, 0).ToString().substr(0, 31), "1000000015047466219876688855040");
}

// Through an Object pointer, Vec2 and Vec4 give Object's address form, while Vec3 gives its
// component text.
TEST(Vectors, Vec2AndVec4TextFormsDoNotReplaceTheObjectForm)
{
    Vec2 v2(1, 2);
    Vec4 v4(1, 2, 3, 4);
    Vec3 v3(1, 2, 3);
    Object* objects[] = {&v2, &v4};
    for (Object* object : objects) EXPECT_EQ(object->ToString(), Object::GetAddress(object));
    Object* object = &v3;
    EXPECT_EQ(object->ToString(), "1.000000, 2.000000, 3.000000");
}

// Negating zero sets the sign bit on each component, yet -0 equals 0 under IEEE comparison, so ==
// still holds.
TEST(Vectors, NegatedZeroKeepsItsSignAndStillEqualsZero)
{
    const Vec3 zero;
    Vec3 negated = -zero;
    EXPECT_TRUE(std::signbit(negated.x) && std::signbit(negated.y) && std::signbit(negated.z));
    EXPECT_EQ(negated.ToString(), "-0.000000, -0.000000, -0.000000");
    EXPECT_TRUE(negated == zero);
    EXPECT_FALSE(negated != zero);
    // Inverse negates, so it also turns zero into -0.
    EXPECT_TRUE(std::signbit(zero.Inverse().x));
}

// Components are compared exactly, and NaN equals nothing, not even itself.
TEST(Vectors, EqualityIsExactAndNaNNeverEquals)
{
    EXPECT_TRUE(Vec3(1, 2, 3) == Vec3(1, 2, 3));
    EXPECT_TRUE(Vec3(1, 2, 3) != Vec3(1, 2, 3.0000005f));
    const Vec3 withNaN(1, NaN, 3);
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(withNaN != withNaN);
    EXPECT_TRUE(Vec4(1, 2, 3, 4) == Vec4(1, 2, 3, 4));
    EXPECT_FALSE(Vec4(1, 2, 3, NaN) == Vec4(1, 2, 3, NaN));
    EXPECT_TRUE(Vec4(1, 2, 3, NaN) != Vec4(1, 2, 3, NaN));
}

// Vec2 and Vec3 return zero for a zero vector, while Vec4 divides 0 by 0 and gives NaN in all four
// components.
TEST(Vectors, NormalizeGuardsZeroOnlyForVec2AndVec3)
{
    ExpectVec3(Vec3().Normalize(), 0, 0, 0);
    ExpectVec3(Vec3(3, 0, 4).Normalize(), 0.6f, 0, 0.8f);
    const Vec2 v2 = Vec2().Normalize();
    EXPECT_EQ(v2.x, 0);
    EXPECT_EQ(v2.y, 0);
    EXPECT_EQ(Vec2(0, -2).Normalize().y, -1);
    const Vec4 v4 = Vec4().Normalize();
    EXPECT_TRUE(std::isnan(v4.x) && std::isnan(v4.y) && std::isnan(v4.z) && std::isnan(v4.w));
    ExpectVec4(Vec4(0, 0, 0, 2).Normalize(), 0, 0, 0, 1);
    // A NaN length is not zero: the components become NaN.
    EXPECT_TRUE(std::isnan(Vec3(NaN, 0, 0).Normalize().y));
}

// The inputs are chosen so each length is an exact integer, for example sqrt(4 + 9 + 36) = 7.
TEST(Vectors, LengthsAndDistances)
{
    EXPECT_EQ(Vec2(3, 4).Length(), 5);
    EXPECT_EQ(Vec3(2, 3, 6).Length(), 7);
    EXPECT_EQ(Vec4(1, 1, 1, 1).Length(), 2);
    EXPECT_EQ(Vec2(1, 1).DistanceToPoint(Vec2(4, 5)), 5);
    EXPECT_EQ(Vec3(1, 1, 1).DistanceToPoint(Vec3(3, 4, 7)), 7);
    EXPECT_EQ(Vec4(1, 1, 1, 1).DistanceToPoint(Vec4(2, 2, 2, 2)), 2);
}

// Vec3 falls back to x and Vec4 to w for an index past the end.
TEST(Vectors, IndicesOfVec3AndVec4FallBackInsteadOfFailing)
{
    Vec3 v3(1, 2, 3);
    EXPECT_EQ(&v3[0], &v3.x);
    EXPECT_EQ(&v3[1], &v3.y);
    EXPECT_EQ(&v3[2], &v3.z);
    EXPECT_EQ(&v3[7], &v3.x);
    Vec4 v4(1, 2, 3, 4);
    EXPECT_EQ(&v4[2], &v4.z);
    EXPECT_EQ(&v4[3], &v4.w);
    EXPECT_EQ(&v4[7], &v4.w);
    v4[0] = 9;
    EXPECT_EQ(v4.x, 9);
    Vec2 v2(1, 2);
    v2[1] = 5;
    EXPECT_EQ(v2.y, 5);
}

// Vec2 instead ends the process with an error, so the write runs in a child whose status and
// output are checked.
TEST(Vectors, Vec2IndexOutOfRangeIsFatal)
{
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([] {
        Vec2 v(1, 2);
        v[2] = 0;
    });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "Error: Index out of range.\n");
}

// Ordering compares x first and moves to the next component only when undecided. Both < and > are
// false against NaN, so (NaN, 1) versus (0, 2) is decided by 1 < 2. The const and non-const
// operands are both tested.
TEST(Vectors, OrderIsLexicographicAndNaNPassesTheDecisionOn)
{
    struct Case
    {
        Vec4 a, b;
        bool less, greater;
    };
    const Case cases[] = {
        {Vec4(1, 5, 0, 0), Vec4(2, 0, 0, 0), true, false},
        {Vec4(1, 2, 3, 0), Vec4(1, 2, 4, 0), true, false},
        {Vec4(2, 0, 0, 0), Vec4(1, 9, 9, 0), false, true},
        {Vec4(1, 2, 3, 4), Vec4(1, 2, 3, 4), false, false},
        {Vec4(NaN, 1, 0, 0), Vec4(0, 2, 0, 0), true, false},
    };
    for (const Case& c : cases)
    {
        Vec4 a4 = c.a;
        EXPECT_EQ(a4 < c.b, c.less);
        EXPECT_EQ(c.a < c.b, c.less);
        EXPECT_EQ(c.a > c.b, c.greater);
        Vec3 a3 = c.a.xyz();
        const Vec3 b3 = c.b.xyz();
        EXPECT_EQ(a3 < b3, c.less);
        EXPECT_EQ(a3 > b3, c.greater);
        EXPECT_EQ(static_cast<const Vec3&>(a3) < b3, c.less);
        EXPECT_EQ(static_cast<const Vec3&>(a3) > b3, c.greater);
    }
    Vec2 a2(1, 5);
    EXPECT_TRUE(a2 < Vec2(2, 0));
    EXPECT_TRUE(Vec2(1, 2) < Vec2(1, 3));
    EXPECT_TRUE(Vec2(1, 3) > Vec2(1, 2));
    EXPECT_FALSE(Vec2(1, 2) < Vec2(1, 2));
    EXPECT_FALSE(Vec2(1, 2) > Vec2(1, 2));
}

// Each compound operator returns the left operand itself. Traced for Vec2: (1, 2) + (1, 1) = (2,
// 3), halved is (1, 1.5), and times (3, 4) is (3, 6).
TEST(Vectors, CompoundOperatorsChangeTheLeftOperandAndReturnIt)
{
    Vec2 v2(1, 2);
    EXPECT_EQ(&(v2 += Vec2(1, 1)), &v2);
    EXPECT_EQ(&(v2 /= 2), &v2);
    EXPECT_EQ(&(v2 *= Vec2(3, 4)), &v2);
    EXPECT_EQ(v2.x, 3);
    EXPECT_EQ(v2.y, 6);

    Vec3 v3(1, 2, 3);
    EXPECT_EQ(&(v3 += Vec3(1)), &v3);
    EXPECT_EQ(&(v3 -= Vec3(0, 1, 2)), &v3);
    EXPECT_EQ(&(v3 *= Vec3(2, 3, 4)), &v3);
    EXPECT_EQ(&(v3 *= 2), &v3);
    EXPECT_EQ(&(v3 /= Vec3(2)), &v3);
    EXPECT_EQ(&(v3 /= 2), &v3);
    ExpectVec3(v3, 2, 3, 4);

    Vec4 v4(1, 2, 3, 4);
    EXPECT_EQ(&(v4 += Vec4(1)), &v4);
    EXPECT_EQ(&(v4 *= 4), &v4);
    EXPECT_EQ(&(v4 /= 2), &v4);
    ExpectVec4(v4, 4, 6, 8, 10);
}

// ^ is the cross product and % the dot product: (1, 2, 3) ^ (4, 5, 6) = (2*6 - 3*5, 3*4 - 1*6, 1*5
// - 2*4) = (-3, 6, -3).
TEST(Vectors, Vec3Arithmetic)
{
    const Vec3 a(1, 2, 3);
    const Vec3 b(4, 5, 6);
    ExpectVec3(a + b, 5, 7, 9);
    ExpectVec3(a - b, -3, -3, -3);
    ExpectVec3(a * b, 4, 10, 18);
    ExpectVec3(a * 2, 2, 4, 6);
    ExpectVec3(b / a, 4, 2.5f, 2);
    ExpectVec3(b / 2, 2, 2.5f, 3);
    ExpectVec3(a ^ b, -3, 6, -3);
    ExpectVec3(a.Cross(b), -3, 6, -3);
    EXPECT_EQ(a % b, 32);
    EXPECT_EQ(a.Dot(b), 32);
    ExpectVec3(a.Inverse(), -1, -2, -3);
    // Division by a signed zero gives an infinity of matching sign, and 0 / 0 gives NaN.
    const Vec3 quotient = a / Vec3(0, -0.0f, 1);
    EXPECT_EQ(quotient.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(quotient.y, -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan((Vec3() / 0).x));

    Vec3 swizzled(1, 2, 3);
    EXPECT_EQ(swizzled.xy().x, 1);
    EXPECT_EQ(swizzled.xy().y, 2);
    EXPECT_EQ(swizzled.zy().x, 3);
    EXPECT_EQ(swizzled.zy().y, 2);
    EXPECT_EQ(swizzled.xz().x, 1);
    EXPECT_EQ(swizzled.xz().y, 3);
}

TEST(Vectors, Vec4Arithmetic)
{
    const Vec4 a(1, 2, 3, 4);
    ExpectVec4(a + Vec4(1, 1, 1, 1), 2, 3, 4, 5);
    ExpectVec4(a * 2, 2, 4, 6, 8);
    EXPECT_EQ(a % a, 30);
    EXPECT_EQ(a.Dot(Vec4(1)), 10);
    EXPECT_EQ(a.xy().y, 2);
    ExpectVec3(a.xyz(), 1, 2, 3);
    const Vec2 scaled = Vec2(1, 2) * 3;
    EXPECT_EQ(scaled.y, 6);
}

// Adding a dVec3 yields a dVec3 summed in double, so the 1e-12 is not lost.
TEST(Vectors, Vec3PlusDVec3AddsIn64Bits)
{
    dVec3 sum = Vec3(1, 2, 3) + dVec3(1e-12, 0.1, 0);
    EXPECT_EQ(sum.GetClassName(), "dVec3");
    EXPECT_EQ(sum.x, 1.0 + 1e-12);
    EXPECT_EQ(sum.y, 2.0 + 0.1);
    EXPECT_EQ(sum.z, 3.0);
}

// Each component takes 4 bytes, so the stream is 8, then 20, then 36 bytes long, and offset 8 is
// the start of v3. Serialize returns its stream.
TEST(Vectors, BinaryFormIsTheComponentsAsLittleEndianFloats)
{
    auto stream = VeltraneTest::MemoryStream();
    Vec2 v2(1.5f, -2);
    Vec3 v3(0.1f, -0.0f, 3e38f);
    Vec4 v4(1, 2, 3, NaN);
    EXPECT_EQ(v2.Serialize(stream.get()), stream.get());
    EXPECT_EQ(stream->GetPos(), 8);
    v3.Serialize(stream.get());
    EXPECT_EQ(stream->GetPos(), 20);
    v4.Serialize(stream.get());
    EXPECT_EQ(stream->GetSize(), 36);

    stream->Seek(8);
    EXPECT_EQ(stream->ReadFloat(), 0.1f);

    stream->Seek(0);
    Vec2 r2;
    Vec3 r3;
    Vec4 r4;
    r2.Deserialize(stream.get());
    r3.Deserialize(stream.get());
    r4.Deserialize(stream.get());
    EXPECT_EQ(r2.x, 1.5f);
    EXPECT_EQ(r2.y, -2);
    // Bits are compared so that -0 and NaN must survive the round trip unchanged.
    EXPECT_TRUE(VeltraneTest::SameBits(r3.x, v3.x) && VeltraneTest::SameBits(r3.y, v3.y) &&
                VeltraneTest::SameBits(r3.z, v3.z));
    EXPECT_TRUE(VeltraneTest::SameBits(r4.w, v4.w));
}

// Floats missing from a short stream read as 0 and overwrite the old components rather than
// keeping them.
TEST(Vectors, ShortStreamReadsZeroForMissingFloats)
{
    auto stream = VeltraneTest::MemoryStream();
    stream->WriteFloat(7);
    stream->Seek(0);
    Vec3 v(1, 2, 3);
    v.Deserialize(stream.get());
    ExpectVec3(v, 7, 0, 0);
}
