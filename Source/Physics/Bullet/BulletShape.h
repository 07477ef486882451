#pragma once

#include <vector>

#include "Math/Mat4.h"
#include "Physics/Shape.h"

class btCollisionShape;
class btStridingMeshInterface;
class btTriangleMesh;

namespace Veltrane
{
    class Bank;
    class Entity;

    // A shape as Bullet collisions. Bullet turns a body about its origin, so what a body
    // carries is the collisions shifted by their volume centre, and the body carries that
    // centre between its matrix and Bullet's.
    class BulletShape : public Shape
    {
    public:
        enum Primitive
        {
            NoPrimitive,
            BoxPrimitive,
            CylinderPrimitive,
            ConePrimitive,
            SpherePrimitive
        };

        // In the shape's space and creation order; owned.
        std::vector<btCollisionShape*> collisions;
        // What bodies carry: the collisions about the centre, the first collision itself
        // when it needs no shift. Shared by the unscaled bodies that carry the shape.
        btCollisionShape* collision = nullptr;
        // Where Bullet turns the shape, in the shape's space.
        Vec3 centre;
        // Filled by AddConvexHullSurface; null until the first point.
        Bank* hullpoints = nullptr;
        // The triangles AddPolyMeshSurface has added; how many ExtractSurface may return.
        int trianglecount = 0;

        ~BulletShape() override;

        void Reset() override;
        Asset* Copy() override;
        void Finalize() override;
        bool Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const Vec3& radius, const bool closest) override;
        bool ConvexCast(Shape* shape, const Vec3& p0, const Vec3& p1, PickInfo& pick, const bool closest) override;
        Surface* ExtractSurface(const AABB& box) override;
        void AddConvexHull(const std::vector<Vec3>& points) override;
        void AddPolyMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices) override;

        // Points carried from one space into another, gathered for a hull.
        virtual void AddConvexHullSurface(Surface* surface, const Mat4& from, const Mat4& to);
        // Triangles carried from one space into another, added to the mesh that the next
        // Finalize builds as the first collision.
        virtual void AddPolyMeshSurface(Surface* surface, const Mat4& from, const Mat4& to);
        // The model surfaces of an entity tree, in the space of the root (the entity
        // itself when null).
        virtual void AddConvexHullEntity(Entity* entity, Entity* root);
        virtual void AddPolyMeshEntity(Entity* entity, Entity* root);
        virtual void UpdateAABB();
        // A collision of the caller's own with the scale baked in; meshes share this
        // shape's tree, so the shape must outlive it.
        virtual btCollisionShape* RequestCollision(const Vec3& scale);
        // Finds, once, the angles between neighbouring triangles of the meshes, by which
        // contacts with them are bent at their edges; only while no world steps a body
        // that carries them.
        void PrepareEdges();

        // Makes the collision of a primitive from the stored offset and size.
        void BuildPrimitive(const Primitive kind);
        // Appends a collision the shape now owns.
        void AddCollision(btCollisionShape* added);
        // A hull of the points; an empty collision when they enclose no volume.
        static btCollisionShape* MakeHull(const std::vector<Vec3>& points);
        // Deletes a collision with the children of a compound.
        static void Destroy(btCollisionShape* collision);

    private:
        // Bullet's meshes keep their triangles outside the collision.
        std::vector<btStridingMeshInterface*> meshes;
        // Triangles waiting for Finalize to become the first collision.
        btTriangleMesh* building = nullptr;
        // Whether `collision` is a compound of this shape's own rather than a collision
        // of the list.
        bool ownsview = false;

        typedef void (BulletShape::*SurfaceGatherer)(Surface*, const Mat4&, const Mat4&);

        void GatherModels(Entity* entity, Entity* root, const SurfaceGatherer gather);
        void EndMeshBuild();
        void Compose();
        void ListPolygons();
        void DestroyCollisions();
        btCollisionShape* First() const;
    };
}
