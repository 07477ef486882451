#pragma once

#include "Math/AABB.h"
#include "Math/Vec3.h"

class btBvhTriangleMeshShape;
class btCollisionShape;
class btTransform;

namespace Veltrane
{
    class PickInfo;
    class Surface;

    // Picks and casts against one collision held still at the origin of its shape's
    // space. Bullet reports one contact per sweep, the first; a swept pick's position is
    // where the moving centre stood at that moment.
    class BulletSweep
    {
    public:
        // Where a cast first touches its target: how much of the move it makes, and the
        // normal and the point of the target there.
        struct Hit
        {
            bool found = false;
            float fraction = 1;
            Vec3 normal;
            Vec3 point;
        };

        static bool Ray(const btCollisionShape* target, const Vec3& p0, const Vec3& p1, PickInfo& pick);
        // An ellipsoid of the given semi-axes (their magnitudes) swept from p0 to p1.
        static bool Sphere(const btCollisionShape* target, const Vec3& p0, const Vec3& p1, const Vec3& radius,
                           PickInfo& pick, const bool closest);
        // A collision (convex, or a compound of convex children) swept from p0 to p1.
        static bool Cast(const btCollisionShape* cast, const btCollisionShape* target, const Vec3& p0,
                         const Vec3& p1, PickInfo& pick, const bool closest);
        // The same of a collision placed by `place` in the target's space, turned as it is
        // placed, moved by `motion`.
        static Hit Touch(const btCollisionShape* cast, const btTransform& place, const btCollisionShape* target,
                         const Vec3& motion);
        // At most `capacity` of the mesh's triangles that meet the box, as a new surface of
        // the current graphics driver; null when there are none.
        static Surface* Extract(btBvhTriangleMeshShape* mesh, const AABB& box, const int capacity);
    };
}
