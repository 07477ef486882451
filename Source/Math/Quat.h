#pragma once

#include <cmath>
#include <string>

#include "Foundation/Object.h"
#include "Math/Math.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    // A rotation quaternion (x, y, z vector part, w scalar part). Nothing but Normalize
    // rescales it, and every angle is in degrees.
    class Quat final : public Object
    {
    public:
        float x;
        float y;
        float z;
        float w;

        Quat() : x(0), y(0), z(0), w(1) {}
        Quat(const float x, const float y, const float z, const float w) : x(x), y(y), z(z), w(w) {}
        // Euler angles (pitch, yaw, roll). The half angles are negated, so yaw turns the
        // opposite way to Mat4::MakeRotation.
        explicit Quat(const Vec3& angles);
        Quat(const float angle, const Vec3& axis);
        explicit Quat(const std::string& text);

        Quat Multiply(const Quat& q) const
        {
            return Quat(w * q.x + x * q.w + y * q.z - z * q.y,
                        w * q.y + y * q.w + z * q.x - x * q.z,
                        w * q.z + z * q.w + x * q.y - y * q.x,
                        w * q.w - x * q.x - y * q.y - z * q.z);
        }
        Quat operator*(const Quat& q) const { return Multiply(q); }
        Quat Inverse() const { return Quat(-x, -y, -z, w); }
        float Dot(const Quat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
        Quat Cross(const Quat& q) const { return Quat(y * q.z - z * q.y, z * q.x - x * q.z, x * q.y - y * q.x, w); }
        Quat operator^(const Quat& q) const { return Cross(q); }
        Quat Normalize() const
        {
            const float norm = static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y + z * z + w * w)));
            return Quat(x / norm, y / norm, z / norm, w / norm);
        }
        Quat Slerp(const Quat& q, const float t) const
        {
            float c = Dot(q);
            const bool flip = c < 0;
            if (flip) c = -c;
            float a = static_cast<float>(1.0 - t);
            float b = t;
            // At a cosine of 1 or more the angle vanishes and the linear weights stand.
            if (c < 1)
            {
                const float angle = Math::ACos(c);
                const float s = Math::Sin(angle);
                a = Math::Sin(a * angle) / s;
                b = Math::Sin(b * angle) / s;
            }
            if (flip) b = -b;
            return Quat(x * a + q.x * b, y * a + q.y * b, z * a + q.z * b, w * a + q.w * b);
        }
        Vec3 GetAverageOmega(const Quat& q, const double dt) const;
        void ToAngleAxis(float& angle, Vec3& axis) const;

        std::string GetClassName() override;
        std::string ToString() override;
    };
}
