/*
 * Declares the axis-aligned box that the math code tests points, boxes, planes and lines against.
 * The inline point, box, containment and plane tests read only min and max, so they give their
 * answers even when center, size and radius are stale. The margin these tests take widens the box
 * on every side, and a negative margin shrinks it. The plane test sorts the box by the signed
 * distances of its eight corners.
 */
#pragma once

#include <string>

#include "Foundation/Object.h"
#include "Math/Plane.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Stream;

    // An axis-aligned box. `min` and `max` are the state; `center`, `size` and `radius`
    // follow them through Update(), which code writing min or max directly must call.
    // Nothing keeps min <= max. Every test counts touching as meeting.
    class AABB final : public Object
    {
    public:
        Vec3 min;
        Vec3 max;
        Vec3 center;
        Vec3 size;
        float radius = 0;

        AABB() = default;
        AABB(const Vec3& min, const Vec3& max);
        AABB(const float x0, const float y0, const float z0, const float x1, const float y1, const float z1);

        virtual AABB& Update();
        // A point exactly margin beyond a face still passes: with min.x 0 and margin 1, p.x of -1
        // counts as inside.
        virtual bool IntersectsPoint(const Vec3& p, const float margin) const
        {
            return !(p.x < min.x - margin || p.y < min.y - margin || p.z < min.z - margin ||
                     p.x > max.x + margin || p.y > max.y + margin || p.z > max.z + margin);
        }
        // The boxes are apart only when, on some axis, one starts past where the other ends plus
        // margin; each of the three axes is checked in both directions.
        virtual bool IntersectsAABB(const AABB& box, const float margin) const
        {
            return !(box.min.x > max.x + margin || box.min.y > max.y + margin || box.min.z > max.z + margin ||
                     box.max.x < min.x - margin || box.max.y < min.y - margin || box.max.z < min.z - margin);
        }
        virtual void Add(const AABB& box);
        virtual bool IsOnEdge(const AABB& box) const;
        // Takes no margin, and a box equal to this one counts as contained.
        virtual bool ContainsAABB(const AABB& box) const
        {
            return !(box.min.x < min.x || box.min.y < min.y || box.min.z < min.z ||
                     box.max.x > max.x || box.max.y > max.y || box.max.z > max.z);
        }
        // 1 in front, -1 behind, 0 cut by the plane (or lying wholly on it).
        virtual int IntersectsPlane(Plane plane) const
        {
            bool front = false;
            bool behind = false;
            // Bits 0, 1 and 2 of corner choose max over min for x, y and z: corner 5 (binary 101)
            // is (max.x, min.y, max.z).
            for (int corner = 0; corner < 8; ++corner)
            {
                const float distance = plane.DistanceToPoint((corner & 1) ? max.x : min.x,
                                                             (corner & 2) ? max.y : min.y,
                                                             (corner & 4) ? max.z : min.z);
                if (distance > 0) front = true;
                if (distance < 0) behind = true;
                // Stops as soon as corners lie on both sides; a corner at distance 0 marks neither
                // side.
                if (front && behind) return 0;
            }
            if (front) return 1;
            if (behind) return -1;
            return 0;
        }
        virtual bool IntersectsLine(const Vec3& p0, const Vec3& p1, const float margin) const;
        virtual float DistanceToPoint(const Vec3& p, const float margin) const;

        std::string GetClassName() override;
        std::string Debug() override;
        std::string ToString() override;
        Stream* Serialize(Stream* stream) override;
        void Deserialize(Stream* stream) override;
    };
}
