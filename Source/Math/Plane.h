#pragma once

#include <string>

#include "Foundation/Object.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Triangle;

    // The plane a*x + b*y + c*z + d = 0; the sum is the signed distance of a point,
    // positive in front. The normal is not kept at unit length.
    class Plane final : public Object
    {
    public:
        float a = 0;
        float b = 0;
        float c = 0;
        float d = 0;

        Plane() = default;
        Plane(const float a, const float b, const float c, const float d) : a(a), b(b), c(c), d(d) {}
        Plane(const Vec3& point, const Vec3& normal) : a(normal.x), b(normal.y), c(normal.z), d(-point.Dot(normal)) {}
        explicit Plane(const Triangle& triangle);

        float DistanceToPoint(const Vec3& p) const { return a * p.x + b * p.y + c * p.z + d; }
        float DistanceToPoint(const float x, const float y, const float z) const { return a * x + b * y + c * z + d; }
        Vec3 GetNormal() const { return Vec3(a, b, c); }
        Plane& Invert();
        Plane Inverse() const { return Plane(-a, -b, -c, -d); }
        // Only the normal is divided: the plane moves unless the normal was already unit.
        Plane& Normalize();
        bool IntersectsLine(const Vec3& p0, const Vec3& p1, Vec3& point) const;
        Vec3 IntersectsPlanes(const Plane& q, const Plane& r) const;

        std::string ToString() const;
        std::string GetClassName() override;
    };
}
