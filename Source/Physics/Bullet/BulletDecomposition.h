#pragma once

#include <vector>

#include "Math/Vec3.h"

class btCollisionShape;

namespace Veltrane
{
    // Convex pieces approximating a triangle mesh, found by hierarchical clustering of
    // its faces (HACD).
    class BulletDecomposition
    {
    public:
        // More pieces than this and the clustering runs again, asked for exactly so many
        // with parts that do not touch allowed to merge.
        static constexpr int MaxHulls = 32;
        static constexpr int VerticesPerHull = 100;
        // The concavity allowed, at HACD's own scale of 1000 for the mesh's size: a
        // hundredth of its diagonal.
        static constexpr double Concavity = 20;

        // A compound of the hulls; an empty collision when the mesh gives none.
        static btCollisionShape* Decompose(const std::vector<Vec3>& vertices, const std::vector<int>& indices);
    };
}
