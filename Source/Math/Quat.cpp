/*
 * Builds quaternions from Euler angles, from an angle and axis, or from text. It also turns them
 * back into an average angular velocity or into an angle and axis. Every angle is taken through
 * Math in degrees.
 */
#include "Math/Quat.h"

#include "Math/TextForms.h"

namespace Veltrane
{
    Quat::Quat(const Vec3& angles)
    {
        // Reducing first means a negative angle gives the quaternion of its positive
        // equivalent, which may be the negation of the unreduced one.
        const float p = static_cast<float>(Math::Mod(angles.x, 360)) / -2.0f;
        const float h = static_cast<float>(Math::Mod(angles.y, 360)) / -2.0f;
        const float r = static_cast<float>(Math::Mod(angles.z, 360)) / -2.0f;
        const float cp = static_cast<float>(Math::Cos(static_cast<double>(p)));
        const float sp = static_cast<float>(Math::Sin(static_cast<double>(p)));
        const float cy = static_cast<float>(Math::Cos(static_cast<double>(h)));
        const float sy = static_cast<float>(Math::Sin(static_cast<double>(h)));
        const float cr = static_cast<float>(Math::Cos(static_cast<double>(r)));
        const float sr = static_cast<float>(Math::Sin(static_cast<double>(r)));
        x = cr * sp * cy - sr * cp * sy;
        y = cr * cp * sy + sr * sp * cy;
        z = sr * cp * cy + cr * sp * sy;
        w = cr * cp * cy - sr * sp * sy;
    }

    // The axis is not normalised here, so the result has unit length only when the axis does.
    Quat::Quat(const float angle, const Vec3& axis)
    {
        const float s = Math::Sin(angle / 2.0f);
        x = s * axis.x;
        y = s * axis.y;
        z = s * axis.z;
        w = Math::Cos(angle / 2.0f);
    }

    Quat::Quat(const std::string& text) : Quat()
    {
        float* const components[] = {&x, &y, &z, &w};
        // With repeat set, "1,2" fills x = 1 and y, z and w = 2, and "0.5" fills all four with
        // 0.5.
        TextForms::Parse(text, components, 4, true);
    }

    Vec3 Quat::GetAverageOmega(const Quat& q, const double dt) const
    {
        // Q and its negation are the same rotation. Negating when the dot product is negative
        // takes the shorter arc.
        if (Dot(q) < 0) return GetAverageOmega(Quat(-q.x, -q.y, -q.z, -q.w), dt);
        const Quat d = Inverse() * q;
        const Vec3 v(d.x, d.y, d.z);
        const float s = v.Dot(v);
        // A vector part shorter than 1e-05 counts as no rotation.
        if (s < 1e-05 * 1e-05) return Vec3();
        const double k = 1.0 / std::sqrt(static_cast<double>(s));
        // S * k is the length of the vector part, and ATan2 gives half the turn in degrees. A
        // 90-degree turn about z over dt 0.5 gives d = (0, 0, 0.707, 0.707), then 45 * 2 / 0.5, so
        // the result is (0, 0, 180).
        const float angle = Math::ATan2(static_cast<float>(s * k), d.w);
        return v * static_cast<float>(k * angle * 2.0 / dt);
    }

    void Quat::ToAngleAxis(float& angle, Vec3& axis) const
    {
        angle = 2.0f * Math::ACos(w);
        // The test is false for zero and also for NaN, which ACos returns when w is outside [-1,
        // 1]. Both cases give a zero axis.
        if (!(angle > 0))
        {
            axis = Vec3();
            return;
        }
        // Dividing by the sine of the half angle turns the vector part back into a unit axis.
        axis = Vec3(x, y, z) * (1.0f / Math::Sin(Math::ACos(w)));
    }

    std::string Quat::GetClassName() { return "Quat"; }

    std::string Quat::ToString() { return TextForms::Format("%f,%f,%f,%f", x, y, z, w); }
}
