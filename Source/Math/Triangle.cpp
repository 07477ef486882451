#include "Math/Triangle.h"

#include <cmath>

#include "Math/Math.h"

namespace Veltrane
{
    namespace
    {
        // The sweep worked in double precision: centre(t) = s + t * d for t in [0, 1].
        struct Sweep
        {
            double s[3];
            double d[3];
            double radius;
        };

        double Dot(const double (&a)[3], const double (&b)[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

        void Sub(const double (&a)[3], const double (&b)[3], double (&result)[3])
        {
            for (int n = 0; n < 3; ++n) result[n] = a[n] - b[n];
        }

        void Widen(const Vec3& v, double (&result)[3])
        {
            result[0] = v.x;
            result[1] = v.y;
            result[2] = v.z;
        }

        // The smaller root in [0, 1] of a*t^2 + 2*b*t + c = 0, when there is one.
        bool EarliestRoot(const double a, const double b, const double c, double& t)
        {
            if (a <= 0) return false;
            const double discriminant = b * b - a * c;
            if (discriminant < 0) return false;
            const double root = (-b - std::sqrt(discriminant)) / a;
            if (root < 0 || root > 1) return false;
            t = root;
            return true;
        }

        // First time the sweep touches the sphere of its radius about a corner.
        bool HitsCorner(const Sweep& sweep, const double (&corner)[3], double& t)
        {
            double m[3];
            Sub(sweep.s, corner, m);
            return EarliestRoot(Dot(sweep.d, sweep.d), Dot(m, sweep.d), Dot(m, m) - sweep.radius * sweep.radius, t);
        }

        // First time the sweep touches the cylinder of its radius about an edge, counted
        // only where the touching point lies between the edge's ends.
        bool HitsEdge(const Sweep& sweep, const double (&a)[3], const double (&b)[3], double& t)
        {
            double e[3];
            double m[3];
            Sub(b, a, e);
            Sub(sweep.s, a, m);
            const double ee = Dot(e, e);
            const double me = Dot(m, e);
            const double de = Dot(sweep.d, e);
            const double qa = ee * Dot(sweep.d, sweep.d) - de * de;
            const double qb = ee * Dot(m, sweep.d) - me * de;
            const double qc = ee * (Dot(m, m) - sweep.radius * sweep.radius) - me * me;
            if (!EarliestRoot(qa, qb, qc, t)) return false;
            const double along = me + t * de;
            return along >= 0 && along <= ee;
        }
    }

    void Triangle::Update()
    {
        aabb.min = corners[0];
        aabb.max = corners[0];
        for (int n = 1; n < 3; ++n)
        {
            aabb.min = Math::Min(aabb.min, corners[n]);
            aabb.max = Math::Max(aabb.max, corners[n]);
        }
        aabb.Update();
        plane = Plane(*this);
    }

    bool Triangle::IntersectsRay(const Vec3& start, const Vec3& end, Vec3& point, const float radius)
    {
        if (radius == 0) return IntersectsSegment(start, end, point);
        return IntersectsSweep(start, end, point, radius);
    }

    bool Triangle::IntersectsSegment(const Vec3& start, const Vec3& end, Vec3& point) const
    {
        // Only segments that start on or in front of the plane can hit.
        if (plane.DistanceToPoint(start) < 0) return false;
        if (!plane.IntersectsLine(start, end, point)) return false;
        const Vec3 d = end - start;
        const Vec3 e1 = corners[1] - corners[0];
        const Vec3 e2 = corners[2] - corners[0];
        const Vec3 p = d.Cross(e2);
        const float det = e1.Dot(p);
        if (det > -0.00001f && det < 0.00001f) return false;
        const Vec3 s = start - corners[0];
        const float u = s.Dot(p) / det;
        if (u < 0 || u > 1) return false;
        const Vec3 q = s.Cross(e1);
        const float v = d.Dot(q) / det;
        return !(v < 0 || u + v > 1);
    }

    bool Triangle::IntersectsSweep(const Vec3& start, const Vec3& end, Vec3& point, const float radius)
    {
        if (plane.DistanceToPoint(start) < -radius) return false;

        // The plane moved by the radius gives the centre at the moment the sphere first
        // touches the triangle's plane.
        Vec3 touch;
        plane.d -= radius;
        const bool crosses = plane.IntersectsLine(start, end, touch);
        plane.d += radius;
        if (!crosses) return false;

        // Contact inside the face: the touching point on the plane lies in the triangle.
        const Vec3 normal = plane.GetNormal();
        const Vec3 contact = touch - normal * radius;
        const Vec3 e1 = corners[1] - corners[0];
        const Vec3 e2 = corners[2] - corners[0];
        const Vec3 w = contact - corners[0];
        const double d11 = e1.Dot(e1);
        const double d12 = e1.Dot(e2);
        const double d22 = e2.Dot(e2);
        const double w1 = w.Dot(e1);
        const double w2 = w.Dot(e2);
        const double denominator = d11 * d22 - d12 * d12;
        if (denominator != 0)
        {
            const double u = (d22 * w1 - d12 * w2) / denominator;
            const double v = (d11 * w2 - d12 * w1) / denominator;
            if (u >= 0 && v >= 0 && u + v <= 1)
            {
                point = touch;
                return true;
            }
        }

        // Otherwise the sphere can only meet the border: the earliest touch of an edge or
        // a corner along the sweep.
        Sweep sweep;
        Widen(start, sweep.s);
        Widen(end - start, sweep.d);
        sweep.radius = radius;
        double c[3][3];
        for (int n = 0; n < 3; ++n) Widen(corners[n], c[n]);
        bool hit = false;
        double first = 2;
        for (int n = 0; n < 3; ++n)
        {
            double t;
            if (HitsEdge(sweep, c[n], c[(n + 1) % 3], t) && t < first)
            {
                first = t;
                hit = true;
            }
            if (HitsCorner(sweep, c[n], t) && t < first)
            {
                first = t;
                hit = true;
            }
        }
        if (!hit) return false;
        point = Vec3(static_cast<float>(sweep.s[0] + first * sweep.d[0]), static_cast<float>(sweep.s[1] + first * sweep.d[1]),
                     static_cast<float>(sweep.s[2] + first * sweep.d[2]));
        return true;
    }
}
