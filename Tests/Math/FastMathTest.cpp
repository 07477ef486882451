/*
 * Checks FastMath's matrix product against Mat4's operator* for three kinds of output: a 16-float
 * array, a Mat4, and a Mat4 that is also the second factor. It then applies the float-array result
 * to a point and to a direction. Products are compared on the first three columns of every row
 * only. The fourth column is seeded with marker values so the test can show the routine leaves it
 * alone.
 */
#include <gtest/gtest.h>

#include "MathSupport.h"
#include "Math/FastMath.h"

using namespace Veltrane;
using VeltraneTest::Affine;

namespace
{
    // Reads actual as 16 floats stored row after row, with row r starting at 4 * r. It compares
    // only x, y and z, so column 3 (indexes 3, 7, 11, 15) is never checked here.
    void ExpectRows(const float* actual, const Mat4& expected)
    {
        const Vec4* const rows[4] = {&expected.i, &expected.j, &expected.k, &expected.t};
        for (int r = 0; r < 4; ++r)
        {
            EXPECT_NEAR(actual[4 * r], rows[r]->x, 1e-4);
            EXPECT_NEAR(actual[4 * r + 1], rows[r]->y, 1e-4);
            EXPECT_NEAR(actual[4 * r + 2], rows[r]->z, 1e-4);
        }
    }
}

TEST(FastMathTest, ProductsMatchTheMatrixClass)
{
    const Mat4 pairs[][2] = {
        {Affine(Vec3(1, 2, 3), Vec3(10, 20, 30), Vec3(1, 1, 1)), Affine(Vec3(-3, 0, 7), Vec3(-40, 5, 90), Vec3(2, 2, 2))},
        {Affine(Vec3(0, 0, 0), Vec3(0, 180, 0), Vec3(1, 2, 3)), Affine(Vec3(5, 5, 5), Vec3(45, 0, 0), Vec3(1, 1, 1))},
    };
    for (const auto& pair : pairs)
    {
        const Mat4 expected = pair[0] * pair[1];
        // Markers 7, 8, 9 and 10 sit at indexes 3, 7, 11 and 15. The first and last are checked
        // after the call to show the fourth column is not written.
        float out[16] = {0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10};
        FastMath::Mat4MultiplyMat4Ortho(pair[0], pair[1], out);
        ExpectRows(out, expected);
        EXPECT_EQ(out[3], 7) << "the fourth column is left alone";
        EXPECT_EQ(out[15], 10);

        // Every w starts at 5, so t.w can show that the Mat4 overload also keeps the fourth
        // column.
        Mat4 product(Vec4(0, 0, 0, 5), Vec4(0, 0, 0, 5), Vec4(0, 0, 0, 5), Vec4(0, 0, 0, 5));
        FastMath::Mat4MultiplyMat4Ortho(pair[0], pair[1], product);
        const float rows[16] = {product.i.x, product.i.y, product.i.z, product.i.w, product.j.x, product.j.y,
                                product.j.z, product.j.w, product.k.x, product.k.y, product.k.z, product.k.w,
                                product.t.x, product.t.y, product.t.z, product.t.w};
        ExpectRows(rows, expected);
        EXPECT_EQ(product.t.w, 5);

        // The output is the same object as the second factor, so the product must read pair[1] in
        // full before overwriting it.
        Mat4 aliased = pair[1];
        FastMath::Mat4MultiplyMat4Ortho(pair[0], aliased, aliased);
        EXPECT_NEAR(aliased.t.x, expected.t.x, 1e-4) << "the result may be one of the factors";

        const float v[3] = {0.5f, -2, 3};
        float moved[3];
        // Mat4MultiplyVec3 takes the float-array result as a point transform and must match Mat4 *
        // Vec3, translation included.
        FastMath::Mat4MultiplyVec3(out, v, moved);
        const Vec3 point = expected * Vec3(v[0], v[1], v[2]);
        EXPECT_NEAR(moved[0], point.x, 1e-4);
        EXPECT_NEAR(moved[1], point.y, 1e-4);
        EXPECT_NEAR(moved[2], point.z, 1e-4);
        FastMath::Mat4MultiplyNormal(out, v, moved);
        // The normal form skips translation, so its result is the point result minus the
        // translation row. Only x and z are compared.
        const Vec3 turned = point - expected.GetTranslation();
        EXPECT_NEAR(moved[0], turned.x, 1e-4);
        EXPECT_NEAR(moved[2], turned.z, 1e-4);
    }
}
