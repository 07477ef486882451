/*
 * Declares Vec3, a three-float value type whose fields double as r, g, b through unions. Each
 * arithmetic operator forwards to a virtual named method such as Add or Cross, so the two
 * spellings give the same result. Equality compares exactly. Ordering goes through the free
 * operator< declared after the class, and the text and binary forms come from the Object overrides
 * defined in Vec3.cpp.
 */
#pragma once

#include <cmath>
#include <string>

#include "Foundation/Object.h"
#include "Math/Vec2.h"

namespace Veltrane
{
    // Only declared, because Vec3 uses them here just in declarations; dVec3.h includes this
    // header, so including dVec3.h back would loop.
    class Stream;
    class dVec3;
    class Quat;

    // Three 32-bit floats: positions, directions, scales, RGB colours and Euler angles
    // (pitch, yaw, roll in degrees). The operators go through the virtual operations;
    // nothing derives from a value type, so the compiler calls them directly.
    class Vec3 final : public Object
    {
    public:
        union { float x; float r; };
        union { float y; float g; };
        union { float z; float b; };

        Vec3() : x(0), y(0), z(0) {}
        explicit Vec3(const float x) : x(x), y(x), z(x) {}
        // The two-value form repeats y into z: Vec3(1, 2) is (1, 2, 2).
        Vec3(const float x, const float y) : x(x), y(y), z(y) {}
        Vec3(const float x, const float y, const float z) : x(x), y(y), z(z) {}
        explicit Vec3(const dVec3& v);
        // The Euler angles of a rotation.
        explicit Vec3(const Quat& q);
        explicit Vec3(const std::string& text);

        // Non-const so that it wins over the free form for a modifiable left operand.
        virtual bool operator<(const Vec3& v);
        virtual Vec2 xy() const { return Vec2(x, y); }
        virtual Vec2 zy() const { return Vec2(z, y); }
        virtual Vec2 xz() const { return Vec2(x, z); }
        virtual float Length() const { return Magnitude(x, y, z); }
        virtual Vec3 Normalize() const
        {
            const float length = Magnitude(x, y, z);
            // A zero vector has no direction, so the zero vector comes back; (3, 4, 0) has length
            // 5 and gives (0.6, 0.8, 0).
            if (length == 0) return Vec3();
            return Vec3(x / length, y / length, z / length);
        }
        // Negation, not a reciprocal: (1, -2, 3) gives (-1, 2, -3).
        virtual Vec3 Inverse() const { return Multiply(-1.0f); }
        virtual float DistanceToPoint(const Vec3& v) const { return Magnitude(v.x - x, v.y - y, v.z - z); }
        virtual Vec3 Cross(const Vec3& v) const
        {
            // (1, 0, 0) crossed with (0, 1, 0) gives (0, 0, 1), and swapping the operands flips
            // the sign.
            return Vec3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
        }
        virtual Vec3 Add(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
        virtual Vec3 Subtract(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
        virtual Vec3 Multiply(const Vec3& v) const { return Vec3(x * v.x, y * v.y, z * v.z); }
        virtual Vec3 Multiply(const float f) const { return Vec3(x * f, y * f, z * f); }
        virtual Vec3 Divide(const Vec3& v) const { return Vec3(x / v.x, y / v.y, z / v.z); }
        virtual Vec3 Divide(const float f) const { return Vec3(x / f, y / f, z / f); }
        virtual float Dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }

        bool operator>(const Vec3& v);
        // Any index other than 1 or 2, 3 included, gives x, so no index reaches outside the
        // object.
        float& operator[](const unsigned int index)
        {
            if (index == 1) return y;
            if (index == 2) return z;
            return x;
        }
        Vec3 operator+(const Vec3& v) const { return Add(v); }
        dVec3 operator+(const dVec3& v) const;
        Vec3 operator-(const Vec3& v) const { return Subtract(v); }
        Vec3 operator-() const { return Vec3(-x, -y, -z); }
        Vec3 operator*(const Vec3& v) const { return Multiply(v); }
        Vec3 operator*(const float f) const { return Multiply(f); }
        Vec3 operator/(const Vec3& v) const { return Divide(v); }
        Vec3 operator/(const float f) const { return Divide(f); }
        // ^ is the cross product and % the dot product, each forwarding to its named method.
        Vec3 operator^(const Vec3& v) const { return Cross(v); }
        float operator%(const Vec3& v) const { return Dot(v); }
        Vec3& operator+=(const Vec3& v)
        {
            x += v.x;
            y += v.y;
            z += v.z;
            return *this;
        }
        Vec3& operator-=(const Vec3& v)
        {
            x -= v.x;
            y -= v.y;
            z -= v.z;
            return *this;
        }
        Vec3& operator*=(const Vec3& v)
        {
            x *= v.x;
            y *= v.y;
            z *= v.z;
            return *this;
        }
        Vec3& operator*=(const float f)
        {
            x *= f;
            y *= f;
            z *= f;
            return *this;
        }
        Vec3& operator/=(const Vec3& v)
        {
            x /= v.x;
            y /= v.y;
            z /= v.z;
            return *this;
        }
        Vec3& operator/=(const float f)
        {
            x /= f;
            y /= f;
            z /= f;
            return *this;
        }
        // Exact float comparison: values that differ by rounding alone are unequal.
        bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
        bool operator!=(const Vec3& v) const { return !(*this == v); }
        // Non-const because the ToString override it calls is declared without const.
        operator std::string() { return ToString(); }

        std::string GetClassName() override;
        std::string Debug() override;
        std::string ToString() override;
        Stream* Serialize(Stream* stream) override;
        void Deserialize(Stream* stream) override;

    private:
        // Squares summed in 32 bits, the root taken in 64 bits and rounded back.
        static float Magnitude(const float x, const float y, const float z)
        {
            return static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y + z * z)));
        }
    };

    // Free forms that take const operands; the member operator< forwards here.
    bool operator<(const Vec3& a, const Vec3& b);
    bool operator>(const Vec3& a, const Vec3& b);
}
