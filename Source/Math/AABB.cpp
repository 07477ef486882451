/*
 * An axis-aligned box held as min and max corners, with size, center and radius derived from them
 * by Update. Each constructor here, Add and Deserialize call Update after setting the corners, so
 * the derived fields stay in step; code that writes min or max directly must call Update as well.
 * The box also tests segments and points against itself with a margin. It streams only its corners
 * and rebuilds the rest when loaded.
 */
#include "Math/AABB.h"

#include <cmath>
#include <utility>

#include "Foundation/Stream.h"
#include "Foundation/System.h"
#include "Math/Math.h"
#include "Math/TextForms.h"

namespace Veltrane
{
    // The corners are used as given, unlike in the six-float form, so min must not exceed max on
    // any axis for size to be non-negative.
    AABB::AABB(const Vec3& min, const Vec3& max) : min(min), max(max) { Update(); }

    // Each axis pair is sorted, so (1,0,0, 0,1,1) gives min (0,0,0) and max (1,1,1).
    AABB::AABB(const float x0, const float y0, const float z0, const float x1, const float y1, const float z1)
        : min(Math::Min(x0, x1), Math::Min(y0, y1), Math::Min(z0, z1)),
          max(Math::Max(x0, x1), Math::Max(y0, y1), Math::Max(z0, z1))
    {
        Update();
    }

    AABB& AABB::Update()
    {
        size = max - min;
        // The center is computed in double and then narrowed. With min 0 and size 3 on an axis, it
        // is 1.5.
        center = Vec3(static_cast<float>(min.x + size.x * 0.5),
                      static_cast<float>(min.y + size.y * 0.5),
                      static_cast<float>(min.z + size.z * 0.5));
        // The radius is half the diagonal. For example, size (2,2,1) has length 3, so the radius
        // is 1.5.
        radius = size.Length() / 2.0f;
        return *this;
    }

    void AABB::Add(const AABB& box)
    {
        // The corners grow to the union of both boxes; adding a box already inside leaves them
        // unchanged.
        min = Vec3(Math::Min(min.x, box.min.x), Math::Min(min.y, box.min.y), Math::Min(min.z, box.min.z));
        max = Vec3(Math::Max(max.x, box.max.x), Math::Max(max.y, box.max.y), Math::Max(max.z, box.max.z));
        Update();
    }

    bool AABB::IsOnEdge(const AABB& box) const
    {
        // True when the two boxes share a min or a max on at least one axis. A box inside this one
        // that touches a single face counts.
        return box.min.x == min.x || box.min.y == min.y || box.min.z == min.z ||
               box.max.x == max.x || box.max.y == max.y || box.max.z == max.z;
    }

    bool AABB::IntersectsLine(const Vec3& p0, const Vec3& p1, const float margin) const
    {
        const float lo[] = {min.x - margin, min.y - margin, min.z - margin};
        const float hi[] = {max.x + margin, max.y + margin, max.z + margin};
        const float a[] = {p0.x, p0.y, p0.z};
        const float b[] = {p1.x, p1.y, p1.z};

        // The slabs below test the infinite line; a line that meets the box only beyond
        // an end of the segment enters it through a face that both ends lie beyond.
        for (int axis = 0; axis < 3; ++axis)
        {
            if (a[axis] > hi[axis] && b[axis] > hi[axis]) return false;
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            if (a[axis] < lo[axis] && b[axis] < lo[axis]) return false;
        }

        float tlo[3];
        float thi[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            // Equal ends give an infinite k, which leaves the other axes unlimited.
            const float k = 1.0f / (a[axis] - b[axis]);
            // These are the line parameters where the line crosses the high and low planes. The
            // swap for a negative k keeps tlo as the smaller one. For example, with p0.x -1, p1.x
            // 1 and x from 0 to 1, k is -0.5, giving thi -1 and tlo -0.5; after the swap the
            // interval runs from -1 to -0.5.
            thi[axis] = (hi[axis] - a[axis]) * k;
            tlo[axis] = (lo[axis] - a[axis]) * k;
            if (!(k >= 0)) std::swap(tlo[axis], thi[axis]);
        }
        // The line lies inside the box where the per-axis intervals overlap. The x and y intervals
        // are compared first, then their common interval is compared with z.
        if (tlo[0] > thi[1] || thi[0] < tlo[1]) return false;
        const float t0 = Math::Max(tlo[0], tlo[1]);
        const float t1 = Math::Min(thi[0], thi[1]);
        // Intervals that only touch count as a hit, since only a strict gap returns false.
        return !(t0 > thi[2] || tlo[2] > t1);
    }

    float AABB::DistanceToPoint(const Vec3& p, const float margin) const
    {
        // A point for which IntersectsPoint holds gives 0 without the per-axis sum.
        if (IntersectsPoint(p, margin)) return 0;
        const float point[] = {p.x, p.y, p.z};
        const float low[] = {min.x, min.y, min.z};
        const float high[] = {max.x, max.y, max.z};
        float sum = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            float overshoot = 0;
            // Each axis adds how far the point lies past the nearer face, or 0 when the point is
            // within the box on that axis. Squaring drops the sign.
            if (point[axis] > high[axis]) overshoot = point[axis] - high[axis];
            else if (point[axis] < low[axis]) overshoot = point[axis] - low[axis];
            sum += overshoot * overshoot;
        }
        // The margin comes off the Euclidean distance, not off each axis. A point 3 past max x and
        // 4 past max y, with margin 1, gives 5 - 1 = 4; Max keeps the result from going below 0.
        const float distance = static_cast<float>(std::sqrt(static_cast<double>(sum))) - margin;
        return Math::Max(0.0f, distance);
    }

    std::string AABB::GetClassName() { return "AABB"; }

    std::string AABB::Debug()
    {
        return "{min=" + min.Debug() + ",max=" + max.Debug() + ",center=" + center.Debug() +
               ",size=" + size.Debug() + ",radius=" + String(static_cast<double>(radius)) + "}";
    }

    std::string AABB::ToString()
    {
        // Six floats: min then max, with commas within a corner and a semicolon between the two
        // corners.
        return TextForms::Format("%f, %f, %f; %f, %f, %f", min.x, min.y, min.z, max.x, max.y, max.z);
    }

    Stream* AABB::Serialize(Stream* stream)
    {
        // Only the corners are written, min before max, and Deserialize reads them in the same
        // order.
        min.Serialize(stream);
        max.Serialize(stream);
        return stream;
    }

    void AABB::Deserialize(Stream* stream)
    {
        min.Deserialize(stream);
        max.Deserialize(stream);
        // Size, center and radius are not stored, so they are rebuilt from the loaded corners.
        Update();
    }
}
