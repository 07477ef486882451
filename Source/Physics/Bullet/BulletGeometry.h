#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <LinearMath/btTransform.h>

#include <functional>
#include <vector>

#include "Math/AABB.h"
#include "Math/Vec3.h"

class btCollisionShape;

namespace Veltrane
{
    // What Bullet does not walk for us: the polygons of a collision, its exact bounds
    // (without the margins Bullet pads some shapes with) and its volume. Round shapes are
    // listed as a fixed tessellation.
    class BulletGeometry
    {
    public:
        typedef std::vector<Vec3> Polygon;
        typedef std::function<void(const Polygon&)> Visitor;
        // Around a round shape's axis, and from pole to pole of a sphere.
        static constexpr int Segments = 16;
        static constexpr int Rings = 8;

        // Every polygon under the transform, wound counter-clockwise seen from outside;
        // mesh triangles keep their own order.
        static void List(const btCollisionShape* shape, const btTransform& transform, const Visitor& visit);
        // Merges the exact bounds under the transform into `box`; false when the
        // collision has none (an empty collision, or one without triangles).
        static bool Bounds(const btCollisionShape* shape, const btTransform& transform, AABB& box, bool& any);
        // Volume and centre of volume of one collision that is not a compound; meshes
        // and empty collisions have none.
        static float Volume(const btCollisionShape* shape, Vec3& centroid);
        // The collision a body's shape stands for, and its turn within the shape: a shape
        // turned or set off from its body's middle is the one part of a compound.
        static const btCollisionShape* Part(const btCollisionShape* shape, btMatrix3x3& turn);
        // Half the least extent of the collision's thinnest convex part, each part
        // measured in its own frame; negative when no part is convex.
        static float Thinnest(const btCollisionShape* shape);
        // The normal of the face a sweep hit in the object, in world space: a mesh
        // triangle's own, turned to the side of `normal`, the one the hit reported;
        // `normal` for any other collision. A cast that starts touching a triangle, or
        // meets it at its edge, reports tilted normals.
        static btVector3 FaceNormal(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info,
                                    const btVector3& normal);
        // The face normal of a triangle of three corners, turned to the side of `normal`;
        // `normal` where the triangle has no area.
        static btVector3 FaceNormal(const btVector3* corners, const btVector3& normal);
        // The three corners, in world space, of the mesh triangle a sweep hit in the object;
        // false for any other collision.
        static bool Triangle(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info,
                             btVector3* corners);
        // Reverses the polygon unless its first three corners face along `outward`.
        static void Wind(Polygon& polygon, const Vec3& outward);
    };
}
