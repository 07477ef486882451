#pragma once

#include "Assets/Asset.h"
#include "Math/AABB.h"
#include "Math/Vec3.h"

namespace Veltrane
{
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
        // The nine arguments of the primitive builders; zero for every other shape.
        Vec3 position;
        Vec3 rotation;
        Vec3 size;
        AABB aabb;

        std::string GetClassName() override;
        void Reset() override;

        // Each asks the current driver; null without one.
        static Shape* Box(const float x, const float y, const float z, const float pitch, const float yaw,
                          const float roll, const float width, const float height, const float depth);
        static Shape* Cylinder(const float x, const float y, const float z, const float pitch, const float yaw,
                               const float roll, const float width, const float height, const float depth);
        static Shape* Cone(const float x, const float y, const float z, const float pitch, const float yaw,
                           const float roll, const float width, const float height, const float depth);
        static Shape* Sphere(const float x, const float y, const float z, const float pitch, const float yaw,
                             const float roll, const float width, const float height, const float depth);
    };
}
