/*
 * Tests Mat4, whose rows i, j, k and t are Vec4s: construction, parsing and printing, products,
 * indexing and comparisons. It also covers inverse, the rotation, projection and direction
 * builders, quaternion extraction, Normalize and the 64-byte binary form. Several builders are run
 * on a Counting matrix so the test can see which rows each one overwrites and which it keeps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MathSupport.h"
#include "Math/Mat4.h"

using namespace Veltrane;
using VeltraneTest::ExpectNear;
using VeltraneTest::ExpectVec3;
using VeltraneTest::ExpectVec4;

namespace
{
    // Fills the rows in order with 1 to 16, so i is (1, 2, 3, 4) and t is (13, 14, 15, 16).
    Mat4 Counting()
    {
        float values[16];
        for (int n = 0; n < 16; ++n) values[n] = static_cast<float>(n + 1);
        return Mat4(values);
    }

    // A rotation, a scale and a translation: an invertible affine transform.
    Mat4 Affine()
    {
        Mat4 m;
        m.MakeTransRotScale(Vec3(3, -2, 5), Quat(Vec3(20, 35, -50)), Vec3(2, 0.5f, 3));
        return m;
    }

    // Compares all 16 components and names the row when one fails.
    void ExpectMatNear(const Mat4& a, const Mat4& b, const float tolerance)
    {
        const Vec4* const left[] = {&a.i, &a.j, &a.k, &a.t};
        const Vec4* const right[] = {&b.i, &b.j, &b.k, &b.t};
        for (int row = 0; row < 4; ++row)
        {
            EXPECT_NEAR(left[row]->x, right[row]->x, tolerance) << "row " << row;
            EXPECT_NEAR(left[row]->y, right[row]->y, tolerance) << "row " << row;
            EXPECT_NEAR(left[row]->z, right[row]->z, tolerance) << "row " << row;
            EXPECT_NEAR(left[row]->w, right[row]->w, tolerance) << "row " << row;
        }
    }

    // Starts from Counting rather than identity, so any row the builder does not overwrite shows
    // up as a non-identity value.
    Mat4 Built(void (Mat4::*build)(float), const float angle)
    {
        Mat4 m = Counting();
        (m.*build)(angle);
        return m;
    }
}

TEST(Mat4, ConstructorsTakeRowsInOrder)
{
    const Mat4 identity;
    ExpectVec4(identity.i, 1, 0, 0, 0);
    ExpectVec4(identity.j, 0, 1, 0, 0);
    ExpectVec4(identity.k, 0, 0, 1, 0);
    ExpectVec4(identity.t, 0, 0, 0, 1);
    EXPECT_TRUE(IDENTITY == identity);

    const Mat4 counted = Counting();
    ExpectVec4(counted.j, 5, 6, 7, 8);
    ExpectVec4(counted.t, 13, 14, 15, 16);
    EXPECT_TRUE(Mat4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16) == counted);
    // The Vec3 form pads w with 0 for i, j and k and with 1 for t.
    const Mat4 fromVec3(Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 9), Vec3(10, 11, 12));
    ExpectVec4(fromVec3.i, 1, 2, 3, 0);
    ExpectVec4(fromVec3.k, 7, 8, 9, 0);
    ExpectVec4(fromVec3.t, 10, 11, 12, 1);
    // Vec4(1) fills all four components with the same value.
    const Mat4 fromVec4(Vec4(1), Vec4(2), Vec4(3), Vec4(4));
    ExpectVec4(fromVec4.t, 4, 4, 4, 4);

    Mat4 m;
    EXPECT_EQ(m.GetClass(), 0);
    EXPECT_EQ(m.GetClassName(), "Mat4");
}

TEST(Mat4, ParserLeavesMissingValuesZero)
{
    // Missing values stay 0, so an empty string gives the all-zero matrix, not the identity.
    const Mat4 empty{std::string("")};
    const Mat4 three{std::string("1,2,3")};
    ExpectVec4(empty.i, 0, 0, 0, 0);
    ExpectVec4(empty.t, 0, 0, 0, 0);
    ExpectVec4(three.i, 1, 2, 3, 0);
    ExpectVec4(three.j, 0, 0, 0, 0);
    ExpectVec4(three.t, 0, 0, 0, 0);
    // Values after the sixteenth are ignored.
    const Mat4 extra{std::string("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17")};
    EXPECT_TRUE(extra == Counting());
}

TEST(Mat4, TextForms)
{
    Mat4 counted = Counting();
    const std::string text = counted.ToString();
    EXPECT_EQ(text,
              "1.000000, 2.000000, 3.000000, 4.000000;\n5.000000, 6.000000, 7.000000, 8.000000;\n"
              "9.000000, 10.000000, 11.000000, 12.000000;\n13.000000, 14.000000, 15.000000, 16.000000;");
    Mat4 identity;
    EXPECT_EQ(identity.Debug(), "{[0]=_{1,0,0,0},[1]=_{0,1,0,0},[2]=_{0,0,1,0},[3]=_{0,0,0,1}}");

    // The printed form does not read back: a row break joins two values into one piece.
    const Mat4 reread(text);
    // Splitting the text on commas gives the piece "4.000000;\n5.000000", which reads as 4. So 5,
    // 9 and 13 are lost, the other 13 values move forward, and the last three components stay 0.
    const Mat4 shifted(1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 15, 16, 0, 0, 0);
    EXPECT_TRUE(reread == shifted);
}

TEST(Mat4, ProductAppliesTheRightOperandFirst)
{
    Mat4 translation;
    translation.MakeTranslation(1, 2, 3);
    Mat4 scale;
    scale.MakeScale(Vec3(2, 2, 2));
    // Scale first, then translate: (1, 1, 1) becomes (2, 2, 2) and then (3, 4, 5). In the reverse
    // order the point becomes (2, 3, 4) and then (4, 6, 8).
    ExpectVec3((translation * scale) * Vec3(1, 1, 1), 3, 4, 5);
    ExpectVec3((scale * translation) * Vec3(1, 1, 1), 4, 6, 8);

    // The point map ignores the w column, so associativity holds for affine matrices.
    const Mat4 a = Affine();
    Mat4 b;
    b.MakeTransRotScale(Vec3(-4, 1, 2), Quat(Vec3(70, -10, 5)), Vec3(1, 3, 0.5f));
    const Vec3 p(0.5f, -1, 2);
    ExpectNear((a * b) * p, (a * (b * p)).x, (a * (b * p)).y, (a * (b * p)).z, 1e-3f);
    EXPECT_TRUE(a.Multiply(b) == a * b);

    Mat4 squared = Counting();
    // The compound form returns *this and works with itself as the operand. Worked row: i =
    // 1*(1,2,3,4) + 2*(5,6,7,8) + 3*(9,10,11,12) + 4*(13,14,15,16) = (90, 100, 110, 120).
    EXPECT_EQ(&(squared *= squared), &squared);
    EXPECT_TRUE(squared == Counting() * Counting());
    ExpectVec4(squared.i, 90, 100, 110, 120);
}

TEST(Mat4, RowsByIndex)
{
    Mat4 m = Counting();
    EXPECT_EQ(&m[0], &m.i);
    EXPECT_EQ(&m[1], &m.j);
    EXPECT_EQ(&m[2], &m.k);
    EXPECT_EQ(&m[3], &m.t);
    // An out-of-range index returns i, not t.
    EXPECT_EQ(&m[7], &m.i);
    m[3] = Vec4(0, 0, 0, 1);
    ExpectVec4(m.t, 0, 0, 0, 1);
}

TEST(Mat4, ComparisonsAreExactAndLessIsNotAnOrdering)
{
    const Mat4 a = Counting();
    Mat4 b = a;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    b.t.w = 17;
    EXPECT_TRUE(a != b);
    // With only t.w raised, a < b holds and b < a does not.
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(b > a);
    b.i.x = 0;
    EXPECT_TRUE(a < b);
    // After b.i.x drops to 0 both directions hold, because each operator is true when any
    // component compares that way.
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < a);
    Mat4 withNaN;
    withNaN.k.y = std::numeric_limits<float>::quiet_NaN();
    // Equality is exact per component, so a NaN makes a matrix unequal to itself.
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(withNaN != withNaN);
}

TEST(Mat4, TransposeDeterminantAndInverse)
{
    const Mat4 counted = Counting();
    const Mat4 transposed = counted.Transpose();
    ExpectVec4(transposed.i, 1, 5, 9, 13);
    ExpectVec4(transposed.t, 4, 8, 12, 16);
    EXPECT_TRUE(transposed.Transpose() == counted);

    Mat4 scale;
    scale.MakeScale(Vec3(2, 3, 4));
    // A scale's determinant is the product of its factors: 2 * 3 * 4 = 24.
    EXPECT_EQ(scale.Determinant(), 24);

    Mat4 translation;
    translation.MakeTranslation(1, 2, 3);
    Mat4 back;
    back.MakeTranslation(-1, -2, -3);
    EXPECT_TRUE(translation.Inverse() == back);
    // For this translation, unary minus gives the same matrix as Inverse, exactly.
    EXPECT_TRUE(-translation == back);

    const Mat4 affine = Affine();
    ExpectMatNear(affine * affine.Inverse(), IDENTITY, 1e-5f);
    ExpectMatNear(affine.Inverse() * affine, IDENTITY, 1e-5f);

    Mat4 singular;
    singular.j = Vec4(0, 0, 0, 0);
    const Mat4 inverse = singular.Inverse();
    // Row j is zero, so at least one diagonal entry of the inverse is non-finite. No error is
    // raised.
    EXPECT_FALSE(std::isfinite(inverse.i.x) && std::isfinite(inverse.j.y) && std::isfinite(inverse.k.z));
}

TEST(Mat4, AxisRotationBuilders)
{
    const Mat4 yaw = Built(&Mat4::MakeYaw, 90);
    // A yaw of 90 sends i to +z and k to -x. t comes back as (0, 0, 0, 1) even though the start
    // was Counting, so the builder rewrites every row.
    ExpectNear(yaw.i.xyz(), 0, 0, 1, 1e-7f);
    ExpectNear(yaw.k.xyz(), -1, 0, 0, 1e-7f);
    ExpectVec4(yaw.t, 0, 0, 0, 1);
    const Mat4 pitch = Built(&Mat4::MakePitch, 90);
    ExpectNear(pitch.j.xyz(), 0, 0, 1, 1e-7f);
    ExpectVec4(pitch.i, 1, 0, 0, 0);
    const Mat4 roll = Built(&Mat4::MakeRoll, 90);
    ExpectNear(roll.i.xyz(), 0, 1, 0, 1e-7f);
    ExpectNear(roll.j.xyz(), -1, 0, 0, 1e-7f);
}

TEST(Mat4, EulerRotationIsYawPitchRollAndKeepsTheTranslation)
{
    Mat4 m = Counting();
    // All angles zero reset i, j and k, including their w, while t keeps its Counting values.
    m.MakeRotation(0, 0, 0);
    ExpectVec4(m.i, 1, 0, 0, 0);
    ExpectVec4(m.j, 0, 1, 0, 0);
    ExpectVec4(m.k, 0, 0, 1, 0);
    ExpectVec4(m.t, 13, 14, 15, 16);

    Mat4 yaw;
    yaw.MakeYaw(40);
    Mat4 pitch;
    pitch.MakePitch(30);
    Mat4 roll;
    roll.MakeRoll(50);
    Mat4 built = Counting();
    built.MakeRotation(Vec3(30, 40, 50));
    const Mat4 expected = yaw * pitch * roll;
    // The Vec3 holds (pitch, yaw, roll), and the result equals yaw * pitch * roll exactly in i, j
    // and k.
    EXPECT_TRUE(built.i == expected.i && built.j == expected.j && built.k == expected.k);
    ExpectVec4(built.t, 13, 14, 15, 16);

    Mat4 withNaN;
    withNaN.MakeRotation(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    // A NaN angle spreads into the rows rather than being rejected.
    EXPECT_TRUE(std::isnan(withNaN.j.y));
}

TEST(Mat4, QuaternionRotationBuilders)
{
    const Quat q(Vec3(10, 20, 30));
    Mat4 made = Counting();
    made.MakeRotation(q);
    // MakeRotation resets t to (0, 0, 0, 1); SetRotation below keeps t.
    ExpectVec4(made.t, 0, 0, 0, 1);
    Mat4 set = Counting();
    set.SetRotation(q);
    ExpectVec4(set.t, 13, 14, 15, 16);
    EXPECT_TRUE(set.i == made.i && set.j == made.j && set.k == made.k);
    EXPECT_EQ(made.i.w, 0);

    Mat4 trs;
    trs.MakeTransRotScale(Vec3(1, 2, 3), q, Vec3(2, 3, 4));
    // Each rotation row is multiplied by its own scale factor (i by 2, k by 4), and t takes the
    // position with w = 1.
    ExpectVec4(trs.i, made.i.x * 2, made.i.y * 2, made.i.z * 2, 0);
    ExpectVec4(trs.k, made.k.x * 4, made.k.y * 4, made.k.z * 4, 0);
    ExpectVec4(trs.t, 1, 2, 3, 1);
    ExpectNear(trs.GetScale(), 2, 3, 4, 1e-6f);
    ExpectVec3(trs.GetTranslation(), 1, 2, 3);

    Mat4 moved = Counting();
    moved.MakeTranslation(Vec3(4, 5, 6));
    ExpectVec4(moved.i, 1, 0, 0, 0);
    ExpectVec4(moved.t, 4, 5, 6, 1);
}

TEST(Mat4, QuaternionOfARotationMatrix)
{
    Mat4 identity;
    // The identity gives exactly (0, 0, 0, 1).
    const Quat none = identity.GetQuaternion();
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(none.z, 0);
    EXPECT_EQ(none.w, 1);

    // T and X tie at 1: the earlier case (T) is taken.
    Mat4 pitch;
    pitch.MakePitch(90);
    ExpectNear(pitch.GetQuaternion(), -0.7071068f, 0, 0, 0.7071068f, 1e-6f);

    // A half turn about z comes out through the Z case as z = -1.
    Mat4 roll;
    roll.MakeRoll(180);
    ExpectNear(roll.GetQuaternion(), 0, 0, -1, 0, 1e-6f);

    const float angles[][3] = {{30, 40, 50}, {170, 10, -20}, {-80, 200, 95}, {0, 179, 0}, {45, 0, 180}};
    for (const auto& a : angles)
    {
        SCOPED_TRACE(testing::Message() << a[0] << ", " << a[1] << ", " << a[2]);
        const Quat q(Vec3(a[0], a[1], a[2]));
        Mat4 m;
        m.MakeRotation(q);
        const Quat back = m.GetQuaternion();
        // q and -q are the same rotation, so the sign is matched before comparing. Extraction may
        // return either one.
        const float sign = back.Dot(q) < 0 ? -1.0f : 1.0f;
        ExpectNear(back, q.x * sign, q.y * sign, q.z * sign, q.w * sign, 1e-5f);
    }
}

TEST(Mat4, QuaternionIgnoresScaleAndRestoresTheRows)
{
    const Quat q(Vec3(25, -60, 110));
    Mat4 unscaled;
    unscaled.MakeRotation(q);
    Mat4 scaled;
    scaled.MakeTransRotScale(Vec3(7, 8, 9), q, Vec3(2, 3, 4));
    // Nonzero w values in the rotation rows must not change the extracted quaternion.
    scaled.i.w = 5;
    scaled.k.w = -1;
    const Mat4 before = scaled;
    const Quat expected = unscaled.GetQuaternion();
    ExpectNear(scaled.GetQuaternion(), expected.x, expected.y, expected.z, expected.w, 1e-6f);
    const Vec4* const rows[] = {&scaled.i, &scaled.j, &scaled.k};
    const Vec4* const kept[] = {&before.i, &before.j, &before.k};
    for (int row = 0; row < 3; ++row)
    {
        // x, y and z come back bit for bit after extraction, while every w is left at 0 rather
        // than at its earlier value.
        EXPECT_TRUE(VeltraneTest::SameBits(rows[row]->x, kept[row]->x));
        EXPECT_TRUE(VeltraneTest::SameBits(rows[row]->y, kept[row]->y));
        EXPECT_TRUE(VeltraneTest::SameBits(rows[row]->z, kept[row]->z));
        EXPECT_EQ(rows[row]->w, 0);
    }
    EXPECT_TRUE(scaled.t == before.t);

    Mat4 rotation;
    rotation.MakeRotation(Quat(Vec3(30, 40, 50)));
    // GetRotation reads back the Euler angles (30, 40, 50) to within 2e-3 degrees.
    ExpectNear(rotation.GetRotation(), 30, 40, 50, 2e-3f);
}

TEST(Mat4, NormalizeDividesRowsByTheirFourComponentLength)
{
    const Mat4 m(Vec4(3, 0, 0, 4), Vec4(0, 2, 0, 0), Vec4(0, 0, 0, 5), Vec4(7, 8, 9, 10));
    // Rows i, j and k are each divided by their full 4-component length, for example (3, 0, 0, 4)
    // / 5. t is left alone, and m itself is not changed.
    const Mat4 n = m.Normalize();
    ExpectVec4(n.i, 0.6f, 0, 0, 0.8f);
    ExpectVec4(n.j, 0, 1, 0, 0);
    ExpectVec4(n.k, 0, 0, 0, 1);
    ExpectVec4(n.t, 7, 8, 9, 10);
    ExpectVec4(m.i, 3, 0, 0, 4);
}

TEST(Mat4, Projections)
{
    Mat4 ortho = Counting();
    ortho.Ortho(-1, 1, 1, -1, -1, 1);
    EXPECT_TRUE(ortho == IDENTITY);
    // The identity result shows that Ortho rewrites every row. Here t.x is -(1 + -1) / 2, which
    // gives -0.
    EXPECT_TRUE(std::signbit(ortho.t.x));

    Mat4 perspective = Counting();
    perspective.Perspective(-1, 1, 1, -1, 1, 3);
    ExpectVec4(perspective.i, 1, 0, 0, 0);
    ExpectVec4(perspective.j, 0, 1, 0, 0);
    ExpectVec4(perspective.k, 0, 0, 2, -1);
    // At depth z the clip values are z' = 2z + 3 and w = -z. So z = -1 gives 1 / 1 = 1, and z = -3
    // gives -3 / 3 = -1.
    ExpectVec4(perspective.t, 0, 0, 3, 0);

    // Eye-space depth: the near plane reaches +1 and the far plane -1.
    const auto depth = [&perspective](const float z) {
        const Vec4 clip = perspective.k * z + perspective.t;
        return clip.z / clip.w;
    };
    EXPECT_EQ(depth(-1), 1);
    EXPECT_EQ(depth(-3), -1);

    Mat4 box;
    box.Ortho(0, 4, 2, 0, 1, 5);
    ExpectVec4(box.i, 0.5f, 0, 0, 0);
    ExpectVec4(box.j, 0, 1, 0, 0);
    ExpectVec4(box.k, 0, 0, 0.5f, 0);
    // Each diagonal entry is 2 over the difference of an argument pair, for example 2 / (4 - 0) =
    // 0.5 and 2 / (5 - 1) = 0.5. The t entry is minus that pair's sum over the same difference,
    // for example -(5 + 1) / 4 = -1.5.
    ExpectVec4(box.t, -1, -1, -1.5f, 1);
}

TEST(Mat4, DirectionBuilder)
{
    Mat4 zero = Counting();
    // A zero direction resets i, j and k to identity and keeps t.
    zero.MakeDir(Vec3(0, 0, 0), 2);
    ExpectVec4(zero.i, 1, 0, 0, 0);
    ExpectVec4(zero.j, 0, 1, 0, 0);
    ExpectVec4(zero.k, 0, 0, 1, 0);
    ExpectVec4(zero.t, 13, 14, 15, 16);

    Mat4 unchanged = Counting();
    // Axis 3 is outside 0 to 2 and leaves the whole matrix as it was.
    unchanged.MakeDir(Vec3(1, 2, 3), 3);
    EXPECT_TRUE(unchanged == Counting());

    Mat4 x;
    x.MakeDir(Vec3(1, 0, 0), 2);
    ExpectNear(x.k.xyz(), 1, 0, 0, 1e-7f);

    const Vec3 d(1, -2, 0.5f);
    const Vec3 unit = d.Normalize();
    for (char axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(static_cast<int>(axis));
        Mat4 m;
        // The chosen row becomes the normalized direction, whatever its length (here 3). The other
        // rows are filled to form a unit, right-handed basis with i x j = k.
        m.MakeDir(d * 3, axis);
        ExpectNear(m[static_cast<unsigned int>(axis)].xyz(), unit.x, unit.y, unit.z, 1e-6f);
        const Vec3 i = m.i.xyz();
        const Vec3 j = m.j.xyz();
        const Vec3 k = m.k.xyz();
        EXPECT_NEAR(i.Length(), 1, 1e-6f);
        EXPECT_NEAR(j.Length(), 1, 1e-6f);
        ExpectNear(i.Cross(j), k.x, k.y, k.z, 1e-6f);
    }
}

TEST(Mat4, BinaryFormIsSixteenFloats)
{
    auto stream = VeltraneTest::MemoryStream();
    Mat4 source = Affine();
    // A -0 in t.w can only be told apart by its sign bit, which is checked after the round trip.
    source.t.w = -0.0f;
    source.Serialize(stream.get());
    // 16 floats of 4 bytes each.
    EXPECT_EQ(stream->GetSize(), 64);
    // Offset 12 is the fourth float, i.w, so the floats are written row i first, x to w.
    stream->Seek(12);
    EXPECT_EQ(stream->ReadFloat(), source.i.w);
    stream->Seek(0);
    Mat4 back(std::string(""));
    back.Deserialize(stream.get());
    EXPECT_TRUE(back == source);
    EXPECT_TRUE(std::signbit(back.t.w));
}
