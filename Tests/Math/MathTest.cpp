/*
 * Tests the Math helpers: degree trigonometry built on fixed conversion constants, and how sign,
 * min, max and clamp handle ties and NaN. It also covers rounding, a modulo whose result takes the
 * divisor's sign, stepping and curve interpolation, and shortest-way angle helpers. The rest
 * covers the rand-based Rnd, Log2, Pow2 and Hex.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Math/Math.h"

using namespace Veltrane;

namespace
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(Math, DegreeTrigonometryUsesTheEngineConstants)
{
    EXPECT_FLOAT_EQ(Math::Sin(90.0f), 1);
    EXPECT_FLOAT_EQ(Math::Cos(180.0f), -1);
    // The first argument is the y component: (1, 0) gives 90 and (0, -1) gives 180.
    EXPECT_EQ(Math::ATan2(1, 0), 90);
    EXPECT_EQ(Math::ATan2(0, -1), 180);
    EXPECT_EQ(Math::Degrees(0.9999f), 57.29005f);
    // The exact constants, not pi / 180: their results differ in the last bits.
    EXPECT_EQ(Math::Radians(180), static_cast<float>(180 * 0.0174532925));
    EXPECT_EQ(Math::RadToDeg(1), static_cast<float>(57.2957795785523));
    EXPECT_EQ(Math::DegToRad(1), Math::Radians(1));
    EXPECT_EQ(Math::Sin(30.0), std::sin(30.0 * 0.0174532925));
    EXPECT_EQ(Math::Tan(45.0f), static_cast<float>(std::tan(45.0 * 0.0174532925)));
    EXPECT_EQ(Math::ASin(1), static_cast<float>(std::asin(1.0) * 57.2957795785523));
    EXPECT_EQ(Math::ATan(1), static_cast<float>(std::atan(1.0) * 57.2957795785523));
    // An input outside [-1, 1] yields NaN and does not throw.
    EXPECT_TRUE(std::isnan(Math::ACos(2)));
}

TEST(Math, SignsMinimaMaximaAndClamp)
{
    EXPECT_EQ(Math::Abs(-2), 2);
    // -0 comes back with its sign bit still set, so zero is not negated.
    EXPECT_TRUE(std::signbit(Math::Abs(-0.0f)));
    // Zero counts as positive.
    EXPECT_EQ(Math::Sgn(0), 1);
    EXPECT_EQ(Math::Sgn(-0.5f), -1);
    EXPECT_EQ(Math::Min(1, 2), 1);
    EXPECT_EQ(Math::Max(1, 2), 2);
    // On a tie or a NaN, Min gives b and Max gives a.
    EXPECT_TRUE(std::signbit(Math::Min(0.0f, -0.0f)));
    EXPECT_FALSE(std::signbit(Math::Max(0.0f, -0.0f)));
    EXPECT_TRUE(std::isnan(Math::Min(1, NaN)));
    EXPECT_EQ(Math::Max(1, NaN), 1);
    const Vec3 low = Math::Min(Vec3(1, 5, 3), Vec3(2, 4, 3));
    const Vec3 high = Math::Max(Vec3(1, 5, 3), Vec3(2, 4, 3));
    EXPECT_TRUE(low == Vec3(1, 4, 3));
    EXPECT_TRUE(high == Vec3(2, 5, 3));
    EXPECT_EQ(Math::Clamp(5, 0, 1), 1);
    EXPECT_EQ(Math::Clamp(-5, 0, 1), 0);
    // With reversed bounds of 1 and 0, the value 0.5 comes out as the second bound, 0.
    EXPECT_EQ(Math::Clamp(0.5f, 1, 0), 0);
}

TEST(Math, RoundingAndRemainders)
{
    struct Case
    {
        float x, rounded;
    };
    // Halves round toward +infinity, so -2.5 gives -2. In float arithmetic 0.49999997 + 0.5 rounds
    // to 1.0f, so the case pins that the result stays 0.
    const Case rounds[] = {{2.5f, 3}, {-2.5f, -2}, {2.4f, 2}, {-2.6f, -3}, {0.49999997f, 0}};
    for (const Case& c : rounds) EXPECT_EQ(Math::Round(c.x), c.rounded) << c.x;
    EXPECT_TRUE(std::signbit(Math::Round(-0.5f)));

    // The result takes the divisor's sign, so -30 gives 330, not -30.
    EXPECT_EQ(Math::Mod(-30, 360), 330);
    EXPECT_EQ(Math::Mod(810, 360), 90);
    EXPECT_EQ(Math::Mod(-0.5, 360), 359.5);
    EXPECT_EQ(Math::Mod(-90, 360), 270);
    // Computed in double precision, so the result is not exactly 10 and the expectation pins the
    // exact value.
    EXPECT_EQ(Math::Mod(370, 360), 9.999999999999964);
    EXPECT_EQ(Math::Mod(720, 360), 0);
    // -360 lands on -0, and a zero divisor gives NaN.
    EXPECT_TRUE(std::signbit(Math::Mod(-360, 360)));
    EXPECT_TRUE(std::isnan(Math::Mod(0, 0)));
}

TEST(Math, Interpolation)
{
    EXPECT_EQ(Math::Lerp(2, 4, 0.5f), 3);
    EXPECT_EQ(Math::Lerp(2, 4, 0), 2);
    // The values fit stepping the second argument toward the first and stopping there. From 8
    // toward 10 by 5, it stops at 10; toward 0, it reaches 3; a step of -5 from 8 gives 3.
    EXPECT_EQ(Math::Inc(10, 8, 5), 10);
    EXPECT_EQ(Math::Inc(0, 8, 5), 3);
    EXPECT_EQ(Math::Inc(10, 8, -5), 3);
    EXPECT_EQ(Math::Inc(4, 4, 1), 4);
    // A divisor of 4 moves a quarter of the way from 0 to 10, giving 2.5. A divisor of 0.25 lands
    // on 10 without overshooting.
    EXPECT_EQ(Math::Curve(10, 0, 4), 2.5f);
    EXPECT_EQ(Math::Curve(10, 0, 0.25f), 10);
}

TEST(Math, AngleFunctionsTakeTheShorterWay)
{
    struct Case
    {
        float a, b, delta;
    };
    // The result is the signed shortest turn. At exactly half a turn, the sign follows the
    // argument order: 180 or -180.
    const Case deltas[] = {{10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {180, 0, -180}, {-30, 30, 60}, {720, 10, 10}};
    for (const Case& c : deltas) EXPECT_EQ(Math::DeltaAngle(c.a, c.b), c.delta) << c.a << " to " << c.b;

    EXPECT_EQ(Math::IncAngle(10, 350, 5), 355);
    // Stepping past 360 is not wrapped back: 350 toward 10 by 50 stops at 370.
    EXPECT_EQ(Math::IncAngle(10, 350, 50), 370);
    EXPECT_EQ(Math::IncAngle(350, 10, -5), 5);
    EXPECT_EQ(Math::IncAngle(10, 10, 5), 10);
    // Halfway across the 20-degree gap gives 360 in both directions, not 0. A divisor of 0 returns
    // the first argument.
    EXPECT_EQ(Math::CurveAngle(10, 350, 2), 360);
    EXPECT_EQ(Math::CurveAngle(350, 10, 2), 360);
    EXPECT_EQ(Math::CurveAngle(90, 0, 0), 90);
}

TEST(Math, RandomNumbersComeFromTheStandardGenerator)
{
    EXPECT_EQ(Math::Rnd(5, 5), 5);
    std::srand(7);
    const int r = std::rand();
    std::srand(7);
    // Rnd scales rand() divided by 2^31. Reseeding with 7 makes Rnd repeat the same draw as the
    // direct rand() call.
    EXPECT_EQ(Math::Rnd(0, 10), 10.0f * (static_cast<float>(r) / 2147483648.0f));
    for (int n = 0; n < 1000; ++n)
    {
        const float value = Math::Rnd(-1, 1);
        EXPECT_TRUE(value >= -1 && value <= 1);
    }
}

TEST(Math, PowersOfTwoAndLogarithms)
{
    // The natural log is divided by 0.693147, so results can differ in the last bits from an exact
    // log2. 0 gives -infinity and negative inputs give NaN.
    EXPECT_EQ(Math::Log2(8), static_cast<float>(std::log(8.0) / 0.693147));
    EXPECT_EQ(Math::Log2(0), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(Math::Log2(-1)));
    struct Case
    {
        int a, power;
    };
    // 0 and negative inputs give 0. 1000 and 1023 both give 512, while 1024 gives itself.
    const Case cases[] = {{0, 0},       {-5, 0},     {1, 1},          {3, 2},          {1000, 512},
                          {1023, 512},  {1024, 1024}, {65535, 32768}, {1048575, 1048576}, {2147483647, 1073741824}};
    for (const Case& c : cases) EXPECT_EQ(Math::Pow2(c.a), c.power) << c.a;
}

TEST(Math, HexIsEightLowerCaseDigits)
{
    EXPECT_EQ(Math::Hex(0), "0x00000000");
    EXPECT_EQ(Math::Hex(255), "0x000000ff");
    EXPECT_EQ(Math::Hex(305419896), "0x12345678");
    // Always 0x followed by eight lowercase digits. -1 prints as its 32-bit two's-complement form.
    EXPECT_EQ(Math::Hex(-1), "0xffffffff");
}
