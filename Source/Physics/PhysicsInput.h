#pragma once

#include <initializer_list>

#include "Math/Vec3.h"

namespace Veltrane
{
    // The numbers a script may hand the bodies and the character controllers. Bullet and
    // the controller carry a non-finite number into every later step, so one bad call
    // would leave the entity's pose NaN for good; a negative mass, speed or maximum
    // acceleration turns the motion the wrong way. A call given such a number changes
    // nothing. Large finite numbers are the script's business.
    class PhysicsInput
    {
    public:
        // Components of a force, torque, velocity or heading: finite, of either sign.
        static bool Finite(std::initializer_list<float> components);
        static bool Finite(const Vec3& vector);
        // Masses, speeds and maximum accelerations: finite and not negative.
        static bool Amounts(std::initializer_list<float> amounts);
    };
}
