/*
 * Scalar helpers for rounding, a non-negative modulo, stepping values and angles in degrees toward
 * a target, random floats, base-2 logarithms, powers of two and hex text. The angle functions
 * bring both angles into [0, 360) with Mod, then let WrapAngles pick the shorter way round.
 */
#include "Math/Math.h"

#include <cstdio>
#include <cstdlib>

namespace Veltrane
{
    // Halves go up: 2.5 gives 3 and -2.5 gives -2, because the fraction above the floor is 0.5 in
    // both cases.
    float Math::Round(const float x)
    {
        const double a = x;
        const float fraction = static_cast<float>(a - std::floor(a));
        return static_cast<float>(fraction < 0.5f ? std::floor(a) : std::ceil(a));
    }

    double Math::Mod(const double a, const double b)
    {
        double whole;
        const double fraction = std::modf(a / b, &whole);
        // Mod(-30, 360): the fraction is -1/12, the result -30, and adding b gives 330.
        double result = fraction * b;
        if (result < 0) result += b;
        return result;
    }

    float Math::Inc(const float target, const float current, const float step)
    {
        if (target > current)
        {
            const float result = current + step;
            // Never overshoots: target 10, current 8 and step 5 give 10.
            return result > target ? target : result;
        }
        const float result = current - step;
        return result < target ? target : result;
    }

    // Brings two angles into [0, 360) and lifts the smaller by a turn when that makes
    // them nearer, so that b - a is the shorter way round.
    void Math::WrapAngles(float& a, float& b)
    {
        // With a 350 and b 10, b becomes 370, so b - a is 20.
        if (a - b > (b + 360.0f) - a) b += 360.0f;
        if (b - a > (a + 360.0f) - b) a += 360.0f;
    }

    float Math::DeltaAngle(const float a, const float b)
    {
        float from = static_cast<float>(Mod(a, 360));
        float to = static_cast<float>(Mod(b, 360));
        WrapAngles(from, to);
        return to - from;
    }

    float Math::IncAngle(const float target, const float current, const float step)
    {
        const float d = DeltaAngle(target, current);
        // The result is not wrapped back into [0, 360): target 10, current 350 and step 30 give d
        // of -20 and a result of 370.
        if (d > 0) return current - Min(d, Abs(step));
        if (d < 0) return current + Min(-d, Abs(step));
        return current;
    }

    float Math::CurveAngle(const float target, const float current, const float divisions)
    {
        float to = static_cast<float>(Mod(target, 360));
        float from = static_cast<float>(Mod(current, 360));
        WrapAngles(to, from);
        // Divisions below 1 count as 1: target 10, current 350 and divisions 4 give 355, and
        // divisions 1 give 370.
        return from - (from - to) / Max(divisions, 1.0f);
    }

    float Math::Rnd(const float min, const float max)
    {
        // The engine never seeds rand(): scripts share it through math.randomseed.
        const float r = static_cast<float>(std::rand());
        return (max - min) * (r / 2147483648.0f) + min;
    }

    float Math::Log2(const float x)
    {
        return static_cast<float>(std::log(static_cast<double>(x)) / 0.693147);
    }

    int Math::Pow2(const int a)
    {
        if (a < 1) return 0;
        // The cast truncates, so for a of 100 the exponent is 6 and the result 64.
        int exponent = static_cast<int>(Log2(static_cast<float>(a)));
        // 2^31 does not fit the result: the largest values give the largest power that does.
        if (exponent > 30) exponent = 30;
        return static_cast<int>(Round(static_cast<float>(std::pow(2.0, exponent))));
    }

    std::string Math::Hex(const int a)
    {
        char text[16];
        // Negative values print as their unsigned bit pattern: -1 gives 0xffffffff.
        std::snprintf(text, sizeof(text), "0x%08x", static_cast<unsigned int>(a));
        return text;
    }
}
