/*
 * Checks numbers from scripts: Finite rejects NaN and infinities of either sign, and Amounts also
 * rejects negatives, although -0.0 passes because it compares equal to zero.
 */
#include "Physics/PhysicsInput.h"

#include <algorithm>
#include <cmath>

namespace Veltrane
{
    bool PhysicsInput::Finite(const std::initializer_list<float> components)
    {
        return std::all_of(components.begin(), components.end(), [](const float c) { return std::isfinite(c); });
    }

    bool PhysicsInput::Finite(const Vec3& v) { return Finite({v.x, v.y, v.z}); }

    bool PhysicsInput::Amounts(const std::initializer_list<float> amounts)
    {
        // An empty list passes, since all_of is true when there are no elements.
        return std::all_of(amounts.begin(), amounts.end(), [](const float a) { return std::isfinite(a) && a >= 0; });
    }
}
