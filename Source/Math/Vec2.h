#pragma once

#include <cmath>
#include <string>

#include "Foundation/Object.h"

namespace Veltrane
{
    class Stream;

    // Two 32-bit floats: texture coordinates, 2D positions and pairs of numbers.
    class Vec2 final : public Object
    {
    public:
        union { float x; float r; };
        union { float y; float g; };

        Vec2() : x(0), y(0) {}
        explicit Vec2(const float x) : x(x), y(x) {}
        Vec2(const float x, const float y) : x(x), y(y) {}
        explicit Vec2(const std::string& text);

        float& operator[](const unsigned int index);
        Vec2 operator*(const float f) const { return Vec2(x * f, y * f); }
        Vec2& operator+=(const Vec2& v)
        {
            x += v.x;
            y += v.y;
            return *this;
        }
        Vec2& operator*=(const Vec2& v)
        {
            x *= v.x;
            y *= v.y;
            return *this;
        }
        Vec2& operator/=(const float f)
        {
            x /= f;
            y /= f;
            return *this;
        }
        // Non-const so that it wins over the free form for a modifiable left operand.
        bool operator<(const Vec2& v);

        float Length() const { return Magnitude(x, y); }
        float DistanceToPoint(const Vec2& v) const { return Magnitude(v.x - x, v.y - y); }
        Vec2 Normalize() const;

        std::string ToString() const;
        std::string GetClassName() override;
        std::string Debug() override;
        Stream* Serialize(Stream* stream) override;
        void Deserialize(Stream* stream) override;

    private:
        // Squares summed in 32 bits, the root taken in 64 bits and rounded back.
        static float Magnitude(const float x, const float y)
        {
            return static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y)));
        }
    };

    bool operator<(const Vec2& a, const Vec2& b);
    bool operator>(const Vec2& a, const Vec2& b);
}
