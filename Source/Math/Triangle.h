#pragma once

#include "Foundation/Object.h"
#include "Math/AABB.h"
#include "Math/Plane.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    // Three corners with their plane and box. Seen from the side the normal points to,
    // the corners run counter-clockwise; plane and box follow the corners only on Update().
    class Triangle final : public Object
    {
    public:
        Vec3 corners[3];
        Plane plane;
        AABB aabb;

        Triangle() = default;
        Triangle(const Vec3& first, const Vec3& second, const Vec3& third) : corners{first, second, third} {}

        virtual void Update();
        // A segment (radius 0) or a sphere of `radius` swept from start to end, tested
        // against the plane stored by the last Update(). On a hit `point` is the crossing,
        // or the sphere's centre at first contact.
        virtual bool IntersectsRay(const Vec3& start, const Vec3& end, Vec3& point, const float radius);
        virtual Vec3& operator[](const unsigned int index)
        {
            if (index == 1) return corners[1];
            if (index == 2) return corners[2];
            return corners[0];
        }
        // Computed afresh from the corners; the stored plane is not used.
        virtual Vec3 GetNormal() const { return Plane(*this).GetNormal(); }

    private:
        bool IntersectsSegment(const Vec3& start, const Vec3& end, Vec3& point) const;
        bool IntersectsSweep(const Vec3& start, const Vec3& end, Vec3& point, const float radius);
    };
}
