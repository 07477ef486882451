/*
 * Declares dVec3, a three-double value type with r, g, b aliases through unions, mirroring Vec3's
 * operators. Arithmetic stays in double except where a float enters: Length and Dot narrow their
 * results, and Multiply(float), Divide(float) and the binary scalar * and / take a float factor.
 * Operators forward to the named virtual methods, and the mixed operators against Vec3 widen it
 * first.
 */
#pragma once

#include <cmath>
#include <string>

#include "Foundation/Object.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Stream;
    class Quat;

    // The 64-bit twin of Vec3, in which entity translation accumulates. Lengths and dot
    // products come back as 32-bit floats, and the binary form is that of a Vec3.
    class dVec3 final : public Object
    {
    public:
        union { double x; double r; };
        union { double y; double g; };
        union { double z; double b; };

        dVec3() : x(0), y(0), z(0) {}
        explicit dVec3(const double& x) : x(x), y(x), z(x) {}
        // The two-value form repeats y into z, as Vec3 does.
        dVec3(const double& x, const double& y) : x(x), y(y), z(y) {}
        dVec3(const double& x, const double& y, const double& z) : x(x), y(y), z(z) {}
        // Widening from float is exact, so the Vec3's values carry over unchanged.
        explicit dVec3(const Vec3& v) : x(v.x), y(v.y), z(v.z) {}
        // The Euler angles of a rotation, without the pole case of Vec3(const Quat&).
        explicit dVec3(const Quat& q);
        explicit dVec3(const std::string& text);

        // Non-const so that it wins over the free form for a modifiable left operand.
        virtual bool operator<(const dVec3& v);
        // Summed and rooted in double, then narrowed: (3, 4, 0) gives 5.
        virtual float Length() const { return static_cast<float>(std::sqrt(x * x + y * y + z * z)); }
        virtual dVec3 Normalize() const
        {
            // The length is the narrowed float from Length, so each double is divided by a float
            // and the result is within float rounding of unit length; a zero vector returns the
            // zero vector.
            const float length = Length();
            if (length == 0) return dVec3();
            return dVec3(x / length, y / length, z / length);
        }
        // Negation, not a reciprocal.
        virtual dVec3 Inverse() const { return Multiply(-1.0f); }
        virtual double DistanceToPoint(const dVec3& v) const
        {
            const double dx = v.x - x;
            const double dy = v.y - y;
            const double dz = v.z - z;
            // Stays in double throughout, unlike Length.
            return std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        // Widens the Vec3 first, so a 32-bit point is measured against a 64-bit one without
        // narrowing the latter.
        virtual double DistanceToPoint(const Vec3& v) const { return DistanceToPoint(dVec3(v)); }
        virtual dVec3 Cross(const dVec3& v) const
        {
            return dVec3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
        }
        virtual dVec3 Add(const dVec3& v) const { return dVec3(x + v.x, y + v.y, z + v.z); }
        virtual dVec3 Subtract(const dVec3& v) const { return dVec3(x - v.x, y - v.y, z - v.z); }
        virtual dVec3 Multiply(const dVec3& v) const { return dVec3(x * v.x, y * v.y, z * v.z); }
        virtual dVec3 Multiply(const float f) const { return dVec3(x * f, y * f, z * f); }
        virtual dVec3 Divide(const dVec3& v) const { return dVec3(x / v.x, y / v.y, z / v.z); }
        virtual dVec3 Divide(const float f) const { return dVec3(x / f, y / f, z / f); }
        // Summed in double, then narrowed to float.
        virtual float Dot(const dVec3& v) const { return static_cast<float>(x * v.x + y * v.y + z * v.z); }

        bool operator>(const dVec3& v);
        // Any index other than 1 or 2 gives x.
        double& operator[](const unsigned int index)
        {
            if (index == 1) return y;
            if (index == 2) return z;
            return x;
        }
        dVec3 operator+(const dVec3& v) const { return Add(v); }
        dVec3 operator-(const dVec3& v) const { return Subtract(v); }
        dVec3 operator*(const dVec3& v) const { return Multiply(v); }
        dVec3 operator/(const dVec3& v) const { return Divide(v); }
        // Widen the Vec3 so the sum or difference is taken in double.
        dVec3 operator+(const Vec3& v) const { return Add(dVec3(v)); }
        dVec3 operator-(const Vec3& v) const { return Subtract(dVec3(v)); }
        // The factor passes through the 32-bit forms, unlike the in-place operators.
        dVec3 operator*(const double f) const { return Multiply(static_cast<float>(f)); }
        // Divides by the narrowed factor: 0.1 becomes 0.100000001490116, so dividing by 0.1 does
        // not give exactly ten times the value.
        dVec3 operator/(const double f) const { return Divide(static_cast<float>(f)); }
        dVec3 operator-() const { return dVec3(-x, -y, -z); }
        dVec3 operator^(const dVec3& v) const { return Cross(v); }
        float operator%(const dVec3& v) const { return Dot(v); }
        dVec3& operator+=(const dVec3& v)
        {
            x += v.x;
            y += v.y;
            z += v.z;
            return *this;
        }
        dVec3& operator-=(const dVec3& v)
        {
            x -= v.x;
            y -= v.y;
            z -= v.z;
            return *this;
        }
        dVec3& operator*=(const dVec3& v)
        {
            x *= v.x;
            y *= v.y;
            z *= v.z;
            return *this;
        }
        dVec3& operator/=(const dVec3& v)
        {
            x /= v.x;
            y /= v.y;
            z /= v.z;
            return *this;
        }
        dVec3& operator*=(const double f)
        {
            x *= f;
            y *= f;
            z *= f;
            return *this;
        }
        dVec3& operator/=(const double f)
        {
            x /= f;
            y /= f;
            z /= f;
            return *this;
        }
        // Exact comparison in double.
        bool operator==(const dVec3& v) const { return x == v.x && y == v.y && z == v.z; }
        bool operator!=(const dVec3& v) const { return !(*this == v); }
        // Non-const because the ToString override it calls has no const.
        operator std::string() { return ToString(); }

        std::string GetClassName() override;
        std::string Debug() override;
        std::string ToString() override;
        Stream* Serialize(Stream* stream) override;
        void Deserialize(Stream* stream) override;
    };

    bool operator<(const dVec3& a, const dVec3& b);
    bool operator>(const dVec3& a, const dVec3& b);
}
