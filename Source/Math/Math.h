/*
 * Static helpers for angles in degrees and for scalar and vector arithmetic. Trigonometric calls
 * turn degrees into radians on the way in, and inverse calls turn radians back into degrees on the
 * way out, both through the two private constants. Each comparison picks an argument with a single
 * test, so ties and NaN land on a fixed side. Curve moves a current value toward a target by a
 * fraction of the remaining gap.
 */
#pragma once

#include <cmath>
#include <string>

#include "Math/Vec3.h"

namespace Veltrane
{
    // Numeric helpers in degrees. Every 32-bit argument is widened, worked in 64 bits
    // through the C library and rounded back, so results match on every machine.
    class Math
    {
    public:
        // A negative zero fails the test and is returned as it is, and NaN passes through
        // unchanged.
        static float Abs(const float x) { return x < 0 ? -x : x; }
        // Zero, negative zero and NaN all give 1, because none of them compares below 0.
        static float Sgn(const float x) { return x < 0 ? -1.0f : 1.0f; }

        static float DegToRad(const float x) { return static_cast<float>(x * DEGTORAD); }
        static float Radians(const float x) { return DegToRad(x); }
        static float RadToDeg(const float x) { return static_cast<float>(x * RADTODEG); }
        static float Degrees(const float x) { return RadToDeg(x); }

        // The float argument is multiplied by a double constant, so the radian value and the
        // library call are both in double before the result is narrowed.
        static float Sin(const float x) { return static_cast<float>(std::sin(x * DEGTORAD)); }
        static float Cos(const float x) { return static_cast<float>(std::cos(x * DEGTORAD)); }
        static float Tan(const float x) { return static_cast<float>(std::tan(x * DEGTORAD)); }
        // These overloads are picked only by a double argument, which is why callers cast to
        // double to reach them.
        static double Sin(const double& x) { return std::sin(x * DEGTORAD); }
        static double Cos(const double& x) { return std::cos(x * DEGTORAD); }
        static double Tan(const double& x) { return std::tan(x * DEGTORAD); }
        static float ASin(const float x) { return static_cast<float>(std::asin(static_cast<double>(x)) * RADTODEG); }
        static float ACos(const float x) { return static_cast<float>(std::acos(static_cast<double>(x)) * RADTODEG); }
        static float ATan(const float x) { return static_cast<float>(std::atan(static_cast<double>(x)) * RADTODEG); }
        static float ATan2(const float y, const float x)
        {
            return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)) * RADTODEG);
        }

        static float Round(const float x);
        static double Mod(const double a, const double b);

        // Ties return b and a NaN in b returns NaN. Max on the other hand returns a on a tie.
        static float Min(const float a, const float b) { return b > a ? a : b; }
        static float Max(const float a, const float b) { return b > a ? b : a; }
        // Works per component, and a tie keeps a's component in both Min and Max.
        static Vec3 Min(const Vec3& a, const Vec3& b)
        {
            return Vec3(b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z);
        }
        static Vec3 Max(const Vec3& a, const Vec3& b)
        {
            return Vec3(a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y, a.z < b.z ? b.z : a.z);
        }
        static bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
        // Low is applied before high, so high wins when the bounds are crossed: Clamp(5, 10, 2)
        // first gives 10 and then 2.
        static float Clamp(const float x, const float low, const float high)
        {
            float result = x < low ? low : x;
            if (high < result) result = high;
            return result;
        }
        // T is not clamped, so Lerp(0, 10, 2) extrapolates to 20. The weights are formed in
        // double.
        static float Lerp(const float a, const float b, const float t)
        {
            return static_cast<float>((1.0 - t) * a + t * b);
        }

        static float Inc(const float target, const float current, const float step);
        // A divisions value below 1 counts as 1, so the step never overshoots. Target 10, current
        // 0 and divisions 4 give 2.5, while divisions 0.5 returns the target itself.
        static float Curve(const float target, const float current, const float divisions)
        {
            return current + (target - current) / Max(divisions, 1.0f);
        }
        static float DeltaAngle(const float a, const float b);
        static float IncAngle(const float target, const float current, const float step);
        static float CurveAngle(const float target, const float current, const float divisions);

        static float Rnd(const float min, const float max);
        static float Log2(const float x);
        static int Pow2(const int a);
        static std::string Hex(const int a);

    private:
        // Both constants are the engine's own, the second not quite the reciprocal of
        // the first; results everywhere depend on these exact values.
        static constexpr double DEGTORAD = 0.0174532925;
        static constexpr double RADTODEG = 57.2957795785523;

        static void WrapAngles(float& a, float& b);
    };
}
