/*
 * Declares Vec4, a four-float value type whose fields double as r, g, b, a through unions. The
 * short constructors repeat their last value into the remaining fields, and one widens a Vec3 with
 * a separate w. Length, distance and Normalize share the private Magnitude. Ordering goes through
 * the free operator< declared after the class.
 */
#pragma once

#include <cmath>
#include <string>

#include "Foundation/Object.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Stream;

    // Four 32-bit floats: RGBA colours and the rows of Mat4.
    class Vec4 final : public Object
    {
    public:
        union { float x; float r; };
        union { float y; float g; };
        union { float z; float b; };
        union { float w; float a; };

        Vec4() : x(0), y(0), z(0), w(0) {}
        explicit Vec4(const float x) : x(x), y(x), z(x), w(x) {}
        // Vec4(1, 2) is (1, 2, 2, 2) and Vec4(1, 2, 3) is (1, 2, 3, 3), so a colour built from
        // three values takes its alpha from blue.
        Vec4(const float x, const float y) : x(x), y(y), z(y), w(y) {}
        Vec4(const float x, const float y, const float z) : x(x), y(y), z(z), w(z) {}
        Vec4(const float x, const float y, const float z, const float w) : x(x), y(y), z(z), w(w) {}
        Vec4(const Vec3& v, const float w) : x(v.x), y(v.y), z(v.z), w(w) {}
        explicit Vec4(const std::string& text);

        virtual Vec2 xy() const { return Vec2(x, y); }
        // Drops w without dividing by it.
        virtual Vec3 xyz() const { return Vec3(x, y, z); }
        virtual std::string ToString() const;
        virtual float Length() const { return Magnitude(x, y, z, w); }
        virtual float Dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
        // No zero guard, unlike Vec2 and Vec3: a zero vector gives NaN components.
        virtual Vec4 Normalize() const
        {
            // Goes through the virtual Length, so the four-component Magnitude applies: (1, 1, 1,
            // 1) has length 2 and gives (0.5, 0.5, 0.5, 0.5).
            const float length = Length();
            return Vec4(x / length, y / length, z / length, w / length);
        }
        virtual float DistanceToPoint(const Vec4& v) const { return Magnitude(v.x - x, v.y - y, v.z - z, v.w - w); }

        // Indices 0, 1 and 2 give x, y and z; any other index, out of range included, gives w.
        float& operator[](const unsigned int index)
        {
            if (index == 0) return x;
            if (index == 1) return y;
            if (index == 2) return z;
            return w;
        }
        Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
        Vec4 operator*(const float f) const { return Vec4(x * f, y * f, z * f, w * f); }
        // % is the dot product, as in Vec3.
        float operator%(const Vec4& v) const { return Dot(v); }
        Vec4& operator+=(const Vec4& v)
        {
            x += v.x;
            y += v.y;
            z += v.z;
            w += v.w;
            return *this;
        }
        Vec4& operator*=(const float f)
        {
            x *= f;
            y *= f;
            z *= f;
            w *= f;
            return *this;
        }
        Vec4& operator/=(const float f)
        {
            x /= f;
            y /= f;
            z /= f;
            w /= f;
            return *this;
        }
        // Exact comparison of all four components, with no tolerance.
        bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
        bool operator!=(const Vec4& v) const { return !(*this == v); }
        // Non-const so that it wins over the free form for a modifiable left operand.
        bool operator<(const Vec4& v);

        std::string GetClassName() override;
        std::string Debug() override;
        Stream* Serialize(Stream* stream) override;
        void Deserialize(Stream* stream) override;

    private:
        // Squares summed in 32 bits, the root taken in 64 bits and rounded back.
        static float Magnitude(const float x, const float y, const float z, const float w)
        {
            return static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y + z * z + w * w)));
        }
    };

    bool operator<(const Vec4& a, const Vec4& b);
    bool operator>(const Vec4& a, const Vec4& b);
}
