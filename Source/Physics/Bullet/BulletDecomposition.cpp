/*
 * Turns a triangle mesh into a newly allocated Bullet compound of convex hulls, or an empty shape,
 * using HACD. Decompose copies the vertices and index triples into HACD's types and runs one pass
 * that asks for a single cluster at the fixed Concavity. If that pass still ends with more than
 * MaxHulls clusters, a second pass asks for exactly MaxHulls, with no concavity limit and with
 * disconnected parts allowed to merge. Gather then builds each cluster's hull through
 * BulletShape::MakeHull and keeps only the convex ones.
 */
#include "Physics/Bullet/BulletDecomposition.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <HACD/hacdHACD.h>

#include <limits>

#include "Physics/Bullet/BulletShape.h"

namespace Veltrane
{
    namespace
    {
        // Fewer than four points cannot enclose a volume, so such clusters are skipped.
        const size_t MinHullPoints = 4;

        struct Mesh
        {
            std::vector<HACD::Vec3<HACD::Real>> points;
            // Each entry holds three indices into points.
            std::vector<HACD::Vec3<long>> triangles;
        };

        // The cluster count is only the fewest HACD merges down to; the concavity limit can leave
        // more, which Decompose checks afterwards.
        void Run(HACD::HACD& hacd, Mesh& mesh, const size_t clusters, const double concavity, const bool joined)
        {
            // Parts that do not touch merge only when they are joined.
            if (joined) hacd.SetConnectDist(std::numeric_limits<double>::max());
            // HACD keeps these raw pointers, so mesh must stay unchanged until Compute returns.
            hacd.SetPoints(mesh.points.data());
            hacd.SetNPoints(mesh.points.size());
            hacd.SetTriangles(mesh.triangles.data());
            hacd.SetNTriangles(mesh.triangles.size());
            hacd.SetNClusters(clusters);
            hacd.SetConcavity(concavity);
            hacd.SetNVerticesPerCH(BulletDecomposition::VerticesPerHull);
            hacd.SetAddExtraDistPoints(true);
            hacd.SetAddFacesPoints(true);
            hacd.Compute();
        }

        // Reads every cluster's hull out of a computed HACD and places each at the identity
        // transform in one compound.
        btCollisionShape* Gather(HACD::HACD& hacd)
        {
            btCompoundShape* const compound = new btCompoundShape(false);
            for (size_t c = 0; c < hacd.GetNClusters(); ++c)
            {
                const size_t count = hacd.GetNPointsCH(c);
                if (count < MinHullPoints) continue;
                std::vector<HACD::Vec3<HACD::Real>> points(count);
                std::vector<HACD::Vec3<long>> triangles(hacd.GetNTrianglesCH(c));
                hacd.GetCH(c, points.data(), triangles.data());
                std::vector<Vec3> corners;
                corners.reserve(count);
                for (const auto& p : points)
                    corners.emplace_back(static_cast<float>(p.X()), static_cast<float>(p.Y()), static_cast<float>(p.Z()));
                btCollisionShape* const hull = BulletShape::MakeHull(corners);
                // Only convex results become children; any other shape is freed at once.
                if (hull->isConvex())
                    compound->addChildShape(btTransform::getIdentity(), hull);
                else
                    delete hull;
            }
            // When every cluster was skipped or rejected, an empty shape is returned instead of an
            // empty compound.
            if (compound->getNumChildShapes() > 0) return compound;
            delete compound;
            return new btEmptyShape;
        }
    }

    btCollisionShape* BulletDecomposition::Decompose(const std::vector<Vec3>& vertices, const std::vector<int>& indices)
    {
        // Fewer than three indices cannot form a triangle.
        if (indices.size() < 3 || vertices.empty()) return new btEmptyShape;
        Mesh mesh;
        mesh.points.reserve(vertices.size());
        for (const Vec3& v : vertices) mesh.points.emplace_back(v.x, v.y, v.z);
        // Leftover indices past the last full triple are dropped: with 7 indices, n takes 0 and 3,
        // and at n = 6 the test 8 < 7 fails.
        for (size_t n = 0; n + 2 < indices.size(); n += 3)
            mesh.triangles.emplace_back(indices[n], indices[n + 1], indices[n + 2]);
        HACD::HACD hacd;
        Run(hacd, mesh, 1, Concavity, false);
        // The first pass decides whether the unbounded concavity pass is needed at all.
        if (hacd.GetNClusters() > static_cast<size_t>(MaxHulls))
        {
            HACD::HACD bounded;
            Run(bounded, mesh, MaxHulls, std::numeric_limits<double>::max(), true);
            return Gather(bounded);
        }
        return Gather(hacd);
    }
}
