/*
 * Tests Mat3: the identity default, building from the upper-left 3x3 of a Mat4, row indexing,
 * product, transpose, determinant and inverse. It also checks the text form and the componentwise
 * less and greater comparisons.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathSupport.h"
#include "Math/Mat3.h"
#include "Math/Mat4.h"

using namespace Veltrane;
using VeltraneTest::ExpectNear;
using VeltraneTest::ExpectVec3;

TEST(Mat3, ConstructorsAndRows)
{
    Mat3 identity;
    ExpectVec3(identity.i, 1, 0, 0);
    ExpectVec3(identity.j, 0, 1, 0);
    ExpectVec3(identity.k, 0, 0, 1);
    EXPECT_EQ(identity.GetClassName(), "Mat3");
    EXPECT_EQ(identity.GetClass(), 0);

    const Mat4 big(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat3 m(big);
    ExpectVec3(m.i, 1, 2, 3);
    ExpectVec3(m.j, 5, 6, 7);
    ExpectVec3(m.k, 9, 10, 11);
    EXPECT_EQ(&m[1], &m.j);
    EXPECT_EQ(&m[2], &m.k);
    // Index 3 is out of range and returns i rather than failing.
    EXPECT_EQ(&m[3], &m.i);
    EXPECT_EQ(&m[0], &m.i);
}

TEST(Mat3, ProductTransposeAndInverse)
{
    const Mat3 a(Vec3(2, 0, 0), Vec3(1, 3, 0), Vec3(0, 1, 4));
    const Mat3 b(Vec3(0, 1, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1));
    // The same rule as Mat4's product: P.i = A.i * B.i.x + A.j * B.i.y + A.k * B.i.z.
    const Mat3 product = a * b;
    // Worked case: B.i is (0, 1, 0), so P.i = A.j = (1, 3, 0). B.j is (-1, 0, 0), so P.j = -A.i =
    // (-2, 0, 0).
    ExpectVec3(product.i, 1, 3, 0);
    ExpectVec3(product.j, -2, 0, 0);
    ExpectVec3(product.k, 0, 1, 4);
    ExpectVec3(a.Multiply(b).i, 1, 3, 0);

    const Mat3 transposed = a.Transpose();
    ExpectVec3(transposed.i, 2, 1, 0);
    ExpectVec3(transposed.j, 0, 3, 1);
    // The matrix is lower triangular, so the determinant is the diagonal product 2 * 3 * 4 = 24.
    EXPECT_EQ(a.Determinant(), 24);

    const Mat3 inverse = a.Inverse();
    const Mat3 unit = a * inverse;
    ExpectNear(unit.i, 1, 0, 0, 1e-6f);
    ExpectNear(unit.j, 0, 1, 0, 1e-6f);
    ExpectNear(unit.k, 0, 0, 1, 1e-6f);
    // The same 3x3 result as the upper-left part of the 4x4 inverse.
    const Mat4 wide(a.i, a.j, a.k, Vec3(5, 6, 7));
    // The translation row does not change the upper-left block of the 4x4 inverse, and the two
    // results are compared exactly.
    const Mat3 narrowed(wide.Inverse());
    EXPECT_TRUE(narrowed.i == inverse.i && narrowed.j == inverse.j && narrowed.k == inverse.k);

    const Mat3 singular(Vec3(1, 2, 3), Vec3(2, 4, 6), Vec3(0, 0, 1));
    // Row j is twice row i, so the determinant is 0. The inverse comes back with non-finite values
    // instead of signalling an error.
    EXPECT_FALSE(std::isfinite(singular.Inverse().i.x));
}

TEST(Mat3, TextAndAnyComponentComparison)
{
    const Mat3 a(Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 9));
    EXPECT_EQ(a.ToString(), "1.000000, 2.000000, 3.000000; 4.000000, 5.000000, 6.000000; "
                            "7.000000, 8.000000, 9.000000;");
    Mat3 b = a;
    Object* object = &b;
    // Called through an Object pointer, ToString yields the address text, not the matrix values.
    EXPECT_EQ(object->ToString(), Object::GetAddress(object));
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(a > b);
    b.k.z = 10;
    b.i.x = 0;
    EXPECT_TRUE(a < b);
    // With i.x lowered and k.z raised, both a < b and b < a hold. The comparisons are not an
    // ordering and must not be used for sorting.
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(a > b);
}
