/*
 * Builds planes from triangles and intersects them with segments and with pairs of other planes.
 * Only the triangle constructor yields a unit normal.
 */
#include "Math/Plane.h"

#include <cmath>

#include "Math/TextForms.h"
#include "Math/Triangle.h"

namespace Veltrane
{
    Plane::Plane(const Triangle& triangle)
    {
        const Vec3& first = triangle.corners[0];
        const Vec3& second = triangle.corners[1];
        const Vec3& third = triangle.corners[2];
        // The winding of the corners picks which side is the front. D is set so that the second
        // corner lies exactly on the plane.
        const Vec3 normal = (third - second).Cross(first - second).Normalize();
        a = normal.x;
        b = normal.y;
        c = normal.z;
        d = -second.Dot(normal);
    }

    Plane& Plane::Invert()
    {
        a = -a;
        b = -b;
        c = -c;
        d = -d;
        return *this;
    }

    Plane& Plane::Normalize()
    {
        // A zero normal makes the coefficients non-finite.
        const float length = GetNormal().Length();
        a /= length;
        b /= length;
        c /= length;
        return *this;
    }

    bool Plane::IntersectsLine(const Vec3& p0, const Vec3& p1, Vec3& point) const
    {
        // Only a segment from the front (or on the plane) to the back (or on it) crosses.
        if (DistanceToPoint(p0) < 0 || DistanceToPoint(p1) > 0) return false;
        const Vec3 e = p1 - p0;
        const float s = a * e.x + b * e.y + c * e.z;
        // Segments running almost parallel to the plane are rejected.
        if (std::fabs(static_cast<double>(s)) < 0.0001) return false;
        // S is the change in distance along the segment. Distances of 2 at p0 and -2 at p1 give s
        // = -4 and t = -2 / -4 = 0.5, the midpoint.
        const float t = -(a * p0.x + b * p0.y + c * p0.z + d) / s;
        if (t < 0 || t > 1) return false;
        point = Vec3(p0.x + e.x * t, p0.y + e.y * t, p0.z + e.z * t);
        return true;
    }

    Vec3 Plane::IntersectsPlanes(const Plane& q, const Plane& r) const
    {
        const Vec3 n1 = GetNormal();
        const Vec3 n2 = q.GetNormal();
        const Vec3 n3 = r.GetNormal();
        // Solves the three plane equations at once. The divisor is the triple product of the
        // normals, which is zero when the normals are coplanar.
        Vec3 point = -(n2.Cross(n3) * d + n3.Cross(n1) * q.d + n1.Cross(n2) * r.d);
        point /= n1.Dot(n2.Cross(n3));
        return point;
    }

    std::string Plane::ToString() const { return TextForms::Format("%f, %f, %f, %f\n", a, b, c, d); }

    std::string Plane::GetClassName() { return "Plane"; }
}
