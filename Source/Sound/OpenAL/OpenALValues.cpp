/*
 * Makes values finite before they reach the library: NaN becomes 0, infinities become the largest
 * float, and positions negate z.
 */
#include "Sound/OpenAL/OpenALValues.h"

#include <cfloat>
#include <cmath>

namespace Veltrane
{
    namespace
    {
        float Finite(const float value)
        {
            if (std::isnan(value)) return 0.0f;
            if (value > FLT_MAX) return FLT_MAX;
            if (value < -FLT_MAX) return -FLT_MAX;
            return value;
        }
    }

    Vec3 OpenALValues::Position(const Vec3& position)
    {
        return Vec3(Finite(position.x), Finite(position.y), -Finite(position.z));
    }

    // NaN and negative values both give 0, and positive infinity gives FLT_MAX.
    float OpenALValues::NonNegative(const float value) { return value > 0.0f ? Finite(value) : 0.0f; }
}
