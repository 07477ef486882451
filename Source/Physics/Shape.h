#pragma once

#include <string>
#include <vector>

#include "Assets/Asset.h"
#include "Math/AABB.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Camera;
    class Entity;
    class Mat4;
    class PickInfo;
    class Surface;
    class Vec4;

    // A collision shape: one or more collisions of the physics library, made by the
    // current physics driver. Its local box widens the global box of an entity whose
    // body carries it.
    class Shape : public Asset
    {
    public:
        static constexpr int NoType = 0;
        static constexpr int CylinderType = 2;
        static constexpr int ConvexHullType = 5;
        static constexpr int PolyMeshType = 6;

        // What code that treats a polygon mesh apart reads; the primitives leave it 0.
        int type = NoType;
        // The triangles and the edges of every collision polygon, made by Finalize; owned.
        Surface* surface = nullptr;
        Surface* outlinesurface = nullptr;
        // The nine arguments of the primitive builders; zero for every other shape.
        Vec3 position;
        Vec3 rotation;
        Vec3 size;
        AABB aabb;

        ~Shape() override;

        std::string GetClassName() override;
        // Reads the shape file at the path into this shape.
        bool Reload(const int flags) override;
        void Reset() override;

        virtual Surface* GetSurface();
        // The edges of every collision polygon join the camera's pass at the matrix, in
        // the colour; without a graphics driver there are none to show.
        virtual void DebugDraw(Camera* camera, const Mat4& matrix, const Vec4& color, Entity* entity);
        // Rebuilds the two surfaces and the bounds from the collisions.
        virtual void Finalize() = 0;
        // A line (radius zero) or an ellipsoid swept from p0 to p1 in the shape's space,
        // against its first collision.
        virtual bool Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const Vec3& radius,
                          const bool closest) = 0;
        // The given shape swept from p0 to p1 through this one, in this one's space.
        virtual bool ConvexCast(Shape* shape, const Vec3& p0, const Vec3& p1, PickInfo& pick,
                                const bool closest) = 0;
        // The mesh triangles that meet the box, as a new surface; null when none.
        virtual Surface* ExtractSurface(const AABB& box) = 0;

        // Each asks the current driver; null without one.
        static Shape* Box(const float x, const float y, const float z, const float pitch, const float yaw,
                          const float roll, const float width, const float height, const float depth);
        static Shape* Cylinder(const float x, const float y, const float z, const float pitch, const float yaw,
                               const float roll, const float width, const float height, const float depth);
        static Shape* Cone(const float x, const float y, const float z, const float pitch, const float yaw,
                           const float roll, const float width, const float height, const float depth);
        static Shape* Sphere(const float x, const float y, const float z, const float pitch, const float yaw,
                             const float roll, const float width, const float height, const float depth);
        static Shape* ConvexHull(Surface* surface);
        static Shape* PolyMesh(Surface* surface);
        static Shape* ConvexDecomposition(Surface* surface);
        // A shape file through the current driver's cache.
        static Shape* Load(const std::string& path, const int flags = 0);

        // Gives surfaces their pick shapes through the current driver; the program calls
        // it at start-up, since surfaces lie below this layer.
        static void RegisterSurfacePicks();

        // What the driver's builders and the file reader hand over: one convex hull of the
        // points, or one static mesh of the triangles (three indices each, all in range).
        virtual void AddConvexHull(const std::vector<Vec3>& points) = 0;
        // A surface's vertex positions, and its triangles' indices (none for any other
        // primitive).
        static std::vector<Vec3> Positions(Surface* surface);
        static std::vector<int> TriangleIndices(Surface* surface);
        virtual void AddPolyMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices) = 0;

    protected:
        void ReleaseSurfaces();
    };
}
