#pragma once

#include "Math/Vec3.h"

namespace Veltrane
{
    // Values as the sound library takes them. The engine's axes are left-handed (x to
    // the right, y up, z forward) and the library's right-handed, so every position and
    // direction is mirrored in z; and the library refuses, as a fatal error here,
    // numbers a script may well pass: negative gains, pitches and distances, and
    // anything not finite.
    class OpenALValues
    {
    public:
        static Vec3 Position(const Vec3& position);
        // Negative and NaN give 0; infinity the largest float.
        static float NonNegative(const float value);
    };
}
