/*
 * Sweeps rays, ellipsoids and convex or compound collisions against one target collision set at
 * the identity transform, and copies a mesh's triangles within a box into a new graphics surface.
 * Each shape sweep fills a Hit that keeps only the earliest contact over every convex child a
 * compound yields. Report then turns that Hit into a PickInfo. Extract walks the mesh with a
 * callback that shares corners whose coordinates compare equal.
 */
#include "Physics/Bullet/BulletSweep.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btMultiSphereShape.h>

#include <cmath>
#include <map>
#include <tuple>

#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Physics/Bullet/BulletConvert.h"

namespace Veltrane
{
    namespace
    {
        using Hit = BulletSweep::Hit;

        // Where the line stands at t, worked out in double precision.
        Vec3 Along(const Vec3& p0, const Vec3& p1, const float t)
        {
            // At t = 0.25 from (0,0,0) to (4,0,0) this gives (1,0,0); t = 0 and t = 1 give the
            // ends exactly.
            const double s = t;
            return Vec3(static_cast<float>(p0.x * (1 - s) + p1.x * s), static_cast<float>(p0.y * (1 - s) + p1.y * s),
                        static_cast<float>(p0.z * (1 - s) + p1.z * s));
        }

        // A pure translation to the position, with no turn.
        btTransform At(const Vec3& position) { return btTransform(btMatrix3x3::getIdentity(), BulletConvert::Vector(position)); }

        // Bullet asks for an object to hold the collision being hit.
        struct Still
        {
            btCollisionObject object;
            explicit Still(const btCollisionShape* target)
            {
                // setCollisionShape takes a non-const pointer, hence the cast.
                object.setCollisionShape(const_cast<btCollisionShape*>(target));
                // With the identity here and in the queries, the target's shape space serves as
                // world space.
                object.setWorldTransform(btTransform::getIdentity());
            }
        };

        // One convex collision at `offset` within the cast, swept through the target.
        void SweepConvex(const btConvexShape* cast, const btTransform& offset, const btCollisionShape* target,
                         const Vec3& p0, const Vec3& p1, Hit& hit)
        {
            Still still(target);
            // The offset is applied inside the translation, so the child keeps the same turn at
            // both ends and the sweep is a pure move from p0 to p1.
            const btTransform from = At(p0) * offset;
            const btTransform to = At(p1) * offset;
            btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
            btCollisionWorld::objectQuerySingle(cast, from, to, &still.object, target, btTransform::getIdentity(),
                                                result, 0);
            // A later child replaces the kept hit only if strictly earlier: with 0.4 kept, a new
            // 0.4 is ignored, so ties keep the first found.
            if (!result.hasHit() || (hit.found && result.m_closestHitFraction >= hit.fraction)) return;
            hit.found = true;
            hit.fraction = result.m_closestHitFraction;
            hit.normal = BulletConvert::Vector(result.m_hitNormalWorld.normalized());
            hit.point = BulletConvert::Vector(result.m_hitPointWorld);
        }

        void Sweep(const btCollisionShape* cast, const btTransform& offset, const btCollisionShape* target,
                   const Vec3& p0, const Vec3& p1, Hit& hit)
        {
            // Shapes that are neither compound nor convex add nothing and leave the hit as it was.
            if (cast->getShapeType() == COMPOUND_SHAPE_PROXYTYPE)
            {
                const btCompoundShape* const compound = static_cast<const btCompoundShape*>(cast);
                for (int n = 0; n < compound->getNumChildShapes(); ++n)
                    Sweep(compound->getChildShape(n), offset * compound->getChildTransform(n), target, p0, p1, hit);
            }
            else if (cast->isConvex())
            {
                SweepConvex(static_cast<const btConvexShape*>(cast), offset, target, p0, p1, hit);
            }
        }

        bool Report(const Hit& hit, const Vec3& p0, const Vec3& p1, PickInfo& pick, const bool closest)
        {
            if (!hit.found) return false;
            // Without `closest` only whether anything was hit is reported; pick is left untouched.
            if (!closest) return true;
            // The position is where the moving centre stood at the hit fraction, not the contact
            // point; hit.point goes unused here.
            pick.position = Along(p0, p1, hit.fraction);
            pick.normal = hit.normal;
            return true;
        }

        class Gatherer : public btTriangleCallback
        {
        public:
            std::vector<Vec3> vertices;
            std::vector<int> indices;
            int capacity;

            explicit Gatherer(const int capacity) : capacity(capacity) {}

            void processTriangle(btVector3* triangle, int, int) override
            {
                // Capacity counts triangles: with capacity 2, triangles after the sixth index are
                // dropped.
                if (static_cast<int>(indices.size()) / 3 >= capacity) return;
                for (int corner = 0; corner < 3; ++corner) indices.push_back(Index(BulletConvert::Vector(triangle[corner])));
            }

        private:
            // Corners merge only when all three coordinates compare equal as floats.
            std::map<std::tuple<float, float, float>, int> known;

            int Index(const Vec3& vertex)
            {
                const auto key = std::make_tuple(vertex.x, vertex.y, vertex.z);
                const auto found = known.find(key);
                if (found != known.end()) return found->second;
                vertices.push_back(vertex);
                // The new vertex's index is its place at the end of the vertex list.
                return known[key] = static_cast<int>(vertices.size()) - 1;
            }
        };
    }

    bool BulletSweep::Ray(const btCollisionShape* target, const Vec3& p0, const Vec3& p1, PickInfo& pick)
    {
        Still still(target);
        const btVector3 from = BulletConvert::Vector(p0);
        const btVector3 to = BulletConvert::Vector(p1);
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        btCollisionWorld::rayTestSingle(At(p0), At(p1), &still.object, target, btTransform::getIdentity(), result);
        if (!result.hasHit()) return false;
        // Taken along p0 to p1 from the fraction, matching how the swept picks report position.
        pick.position = Along(p0, p1, result.m_closestHitFraction);
        pick.normal = BulletConvert::Vector(result.m_hitNormalWorld.normalized());
        // Every mesh face carries attribute 0.
        pick.triangle = 0;
        return true;
    }

    bool BulletSweep::Sphere(const btCollisionShape* target, const Vec3& p0, const Vec3& p1, const Vec3& radius,
                             PickInfo& pick, const bool closest)
    {
        // A NaN in any axis rejects the sweep before a shape is built.
        if (std::isnan(radius.x) || std::isnan(radius.y) || std::isnan(radius.z)) return false;
        const btVector3 centre(0, 0, 0);
        const btScalar unit = 1;
        // A unit sphere at the origin; the scaling below stretches it to the ellipsoid, so radius
        // (2,-1,3) gives semi-axes 2, 1 and 3.
        btMultiSphereShape sphere(&centre, &unit, 1);
        sphere.setLocalScaling(btVector3(std::fabs(radius.x), std::fabs(radius.y), std::fabs(radius.z)));
        Hit hit;
        SweepConvex(&sphere, btTransform::getIdentity(), target, p0, p1, hit);
        return Report(hit, p0, p1, pick, closest);
    }

    bool BulletSweep::Cast(const btCollisionShape* cast, const btCollisionShape* target, const Vec3& p0,
                           const Vec3& p1, PickInfo& pick, const bool closest)
    {
        Hit hit;
        Sweep(cast, btTransform::getIdentity(), target, p0, p1, hit);
        return Report(hit, p0, p1, pick, closest);
    }

    BulletSweep::Hit BulletSweep::Touch(const btCollisionShape* cast, const btTransform& place,
                                        const btCollisionShape* target, const Vec3& motion)
    {
        Hit hit;
        // Sweeping from the origin to `motion` leaves `place` to carry both position and turn, and
        // the fraction is of `motion`.
        Sweep(cast, place, target, Vec3(), motion, hit);
        return hit;
    }

    Surface* BulletSweep::Extract(btBvhTriangleMeshShape* mesh, const AABB& box, const int capacity)
    {
        Gatherer gatherer(capacity);
        // A capacity of zero or less skips the walk, and the empty index list then returns null.
        if (capacity > 0) mesh->processAllTriangles(&gatherer, BulletConvert::Vector(box.min), BulletConvert::Vector(box.max));
        if (gatherer.indices.empty()) return nullptr;
        Surface* const surface = GraphicsDriver::GetCurrent()->CreateSurface();
        for (const Vec3& vertex : gatherer.vertices)
            surface->AddVertex(vertex.x, vertex.y, vertex.z, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // Indices are pushed three at a time, so this steps whole triangles.
        for (size_t n = 0; n + 2 < gatherer.indices.size(); n += 3)
            surface->AddTriangle(gatherer.indices[n], gatherer.indices[n + 1], gatherer.indices[n + 2]);
        return surface;
    }
}
