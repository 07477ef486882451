#include "Physics/Bullet/BulletTriangles.h"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btPolyhedralContactClipping.h>

#include <cfloat>
#include <cmath>

namespace Veltrane
{
    namespace
    {
        // Lists the triangle's corners, faces and edges as Bullet does before searching
        // them, into a polyhedron kept for the purpose: once its lists have their sizes,
        // this allocates nothing.
        void List(const btVector3* const corners, btConvexPolyhedron& polyhedron)
        {
            btVector3 edges[3] = {corners[1] - corners[0], corners[2] - corners[1], corners[0] - corners[2]};
            for (btVector3& edge : edges) edge.normalize();
            polyhedron.m_vertices.resize(3);
            polyhedron.m_vertices[0] = corners[2];
            polyhedron.m_vertices[1] = corners[0];
            polyhedron.m_vertices[2] = corners[1];
            polyhedron.m_uniqueEdges.resize(3);
            for (int n = 0; n < 3; ++n) polyhedron.m_uniqueEdges[n] = edges[n];
            // The front face and the back.
            const int orders[2][3] = {{0, 1, 2}, {0, 2, 1}};
            polyhedron.m_faces.resize(2);
            for (int side = 0; side < 2; ++side)
            {
                btFace& face = polyhedron.m_faces[side];
                face.m_indices.resize(3);
                btVector3 normal = side == 0 ? edges[0].cross(edges[1]) : -edges[0].cross(edges[1]);
                normal.normalize();
                btScalar lowest = btScalar(1e30f);
                for (int n = 0; n < 3; ++n)
                {
                    face.m_indices[n] = orders[side][n];
                    const btScalar height = corners[orders[side][n]].dot(normal);
                    if (lowest > height) lowest = height;
                }
                for (int axis = 0; axis < 3; ++axis) face.m_plane[axis] = normal[axis];
                face.m_plane[3] = -lowest;
            }
        }

        // What Bullet measures of a listing before searching it: the middle, the distance
        // from it to the nearest face, the bounds, and a box inside, which Bullet finds by
        // trials, shrinking a box across the triangle step by step until it lies inside
        // both faces and then widening it while it still does. A triangle's two faces lie
        // in one plane, so a box fits only where all three corners lie in it to the last
        // bit and the box is flat in it, and then at the first trial; elsewhere no trial
        // fits and Bullet keeps the cube of the distance's size. Where neither is certain
        // Bullet's own trials run.
        void Measure(btConvexPolyhedron& polyhedron)
        {
            btVector3 middle(0, 0, 0);
            btScalar area = 0;
            for (int side = 0; side < polyhedron.m_faces.size(); ++side)
            {
                const btAlignedObjectArray<int>& indices = polyhedron.m_faces[side].m_indices;
                const btVector3& first = polyhedron.m_vertices[indices[0]];
                for (int n = 2; n < indices.size(); ++n)
                {
                    const btVector3& second = polyhedron.m_vertices[indices[n - 1]];
                    const btVector3& third = polyhedron.m_vertices[indices[n % indices.size()]];
                    const btScalar part = (first - second).cross(first - third).length() * btScalar(0.5f);
                    middle += part * ((first + second + third) / btScalar(3.0f));
                    area += part;
                }
            }
            middle /= area;
            polyhedron.m_localCenter = middle;
            btScalar radius = FLT_MAX;
            for (int side = 0; side < polyhedron.m_faces.size(); ++side)
            {
                const btScalar* const plane = polyhedron.m_faces[side].m_plane;
                const btScalar distance = btFabs(middle.dot(btVector3(plane[0], plane[1], plane[2])) + plane[3]);
                if (distance < radius) radius = distance;
            }
            polyhedron.m_radius = radius;
            btVector3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
            for (int n = 0; n < polyhedron.m_vertices.size(); ++n)
            {
                for (int axis = 0; axis < 3; ++axis)
                {
                    const btScalar value = polyhedron.m_vertices[n][axis];
                    if (value < low[axis]) low[axis] = value;
                    if (value > high[axis]) high[axis] = value;
                }
            }
            polyhedron.mC = high + low;
            polyhedron.mE = high - low;
            const btScalar cube = radius / std::sqrt(3.0f);
            const int longest = polyhedron.mE.maxAxis();
            polyhedron.m_extents = btVector3(cube, cube, cube);
            polyhedron.m_extents[longest] = polyhedron.mE[longest] * btScalar(0.5f);
            // The front face lies at the corners' lowest height along its normal, the back
            // at their highest: a box fits between them only where the two agree.
            const btScalar* const front = polyhedron.m_faces[0].m_plane;
            const btScalar* const back = polyhedron.m_faces[1].m_plane;
            const bool finite = std::isfinite(cube) && std::isfinite(polyhedron.m_extents[longest]);
            if (finite && back[3] > -front[3])
            {
                polyhedron.m_extents = btVector3(cube, cube, cube);
            }
            else if (finite && radius == 0 && front[longest] == 0)
            {
                // Every trial fits as the first does, or none: the box's corners reach no
                // farther along the faces' normal from one trial to the next.
                if (!polyhedron.testContainment()) polyhedron.m_extents = btVector3(cube, cube, cube);
            }
            else
            {
                polyhedron.initialize2();
            }
        }

        // The body's listed faces, where Bullet would search a triangle against them.
        const btConvexPolyhedron* Listed(const btCollisionObjectWrapper* body, const btCollisionObjectWrapper* other,
                                         const btDispatcherInfo& info)
        {
            const btCollisionShape* const shape = body->getCollisionShape();
            const btCollisionShape* const triangle = other->getCollisionShape();
            if (!info.m_enableSatConvex || !shape->isPolyhedral() || triangle->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE ||
                static_cast<const btPolyhedralConvexShape*>(triangle)->getConvexPolyhedron())
                return nullptr;
            return static_cast<const btPolyhedralConvexShape*>(shape)->getConvexPolyhedron();
        }

        class TriangleFunction;

        // Bullet's own algorithm for the pair, made when it is first needed: not for a
        // polyhedron meeting a triangle, whose algorithm lives for one meeting.
        class TriangleAlgorithm : public btCollisionAlgorithm
        {
        public:
            TriangleAlgorithm(const btCollisionAlgorithmConstructionInfo& info, TriangleFunction& function)
                : btCollisionAlgorithm(info), manifold(info.m_manifold), function(function)
            {
            }

            ~TriangleAlgorithm() override
            {
                if (!inner) return;
                inner->~btCollisionAlgorithm();
                m_dispatcher->freeCollisionAlgorithm(inner);
            }

            void processCollision(const btCollisionObjectWrapper* body, const btCollisionObjectWrapper* triangle,
                                  const btDispatcherInfo& info, btManifoldResult* result) override;

            btScalar calculateTimeOfImpact(btCollisionObject* first, btCollisionObject* second,
                                           const btDispatcherInfo& info, btManifoldResult* result) override
            {
                return Bullet(nullptr, nullptr).calculateTimeOfImpact(first, second, info, result);
            }

            void getAllContactManifolds(btManifoldArray& manifolds) override
            {
                if (inner) inner->getAllContactManifolds(manifolds);
            }

        private:
            btCollisionAlgorithm* inner = nullptr;
            // The mesh's, shared by its triangles; a pair without one is left to Bullet,
            // which makes its own.
            btPersistentManifold* const manifold;
            TriangleFunction& function;

            // Bullet's algorithm takes the pair's wrappers and keeps nothing of them.
            btCollisionAlgorithm& Bullet(const btCollisionObjectWrapper* first, const btCollisionObjectWrapper* second);
        };

        class TriangleFunction : public btCollisionAlgorithmCreateFunc
        {
        public:
            btCollisionAlgorithmCreateFunc* const inner;

            explicit TriangleFunction(btCollisionAlgorithmCreateFunc* inner) : inner(inner) {}

            btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                           const btCollisionObjectWrapper*,
                                                           const btCollisionObjectWrapper*) override
            {
                void* const memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriangleAlgorithm));
                return new (memory) TriangleAlgorithm(info, *this);
            }

            // Bullet's search of a triangle against a polyhedron's faces, and its clipping
            // of the triangle against the face it finds.
            void Meet(const btCollisionObjectWrapper* body, const btConvexPolyhedron& faces,
                      const btCollisionObjectWrapper* triangle, btPersistentManifold* manifold, btManifoldResult* result)
            {
                result->setPersistentManifold(manifold);
                const btVector3* const corners = static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
                List(corners, polyhedron);
                Measure(polyhedron);
                const btTransform& place = triangle->getWorldTransform();
                placed.resize(0);
                for (int n = 0; n < 3; ++n) placed.push_back(place * corners[n]);
                const btScalar threshold = manifold->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
                btVector3 apart;
                if (!btPolyhedralContactClipping::findSeparatingAxis(faces, polyhedron, body->getWorldTransform(), place,
                                                                     apart, *result))
                    return;
                clipped.resize(0);
                btPolyhedralContactClipping::clipFaceAgainstHull(apart, faces, body->getWorldTransform(), placed, clipped,
                                                                 btScalar(-1e30f) - threshold, threshold, *result);
            }

        private:
            // Kept from meeting to meeting, as Bullet keeps its own lists.
            btConvexPolyhedron polyhedron;
            btVertexArray placed;
            btVertexArray clipped;
        };

        btCollisionAlgorithm& TriangleAlgorithm::Bullet(const btCollisionObjectWrapper* first,
                                                        const btCollisionObjectWrapper* second)
        {
            if (inner) return *inner;
            btCollisionAlgorithmConstructionInfo info;
            info.m_dispatcher1 = m_dispatcher;
            info.m_manifold = manifold;
            inner = function.inner->CreateCollisionAlgorithm(info, first, second);
            return *inner;
        }

        void TriangleAlgorithm::processCollision(const btCollisionObjectWrapper* body,
                                                 const btCollisionObjectWrapper* triangle, const btDispatcherInfo& info,
                                                 btManifoldResult* result)
        {
            const btConvexPolyhedron* const faces = manifold ? Listed(body, triangle, info) : nullptr;
            if (faces)
                function.Meet(body, *faces, triangle, manifold, result);
            else
                Bullet(body, triangle).processCollision(body, triangle, info, result);
        }
    }

    btCollisionAlgorithmCreateFunc* BulletTriangles::Function(btCollisionConfiguration& configuration)
    {
        return new TriangleFunction(
            configuration.getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE));
    }

    void BulletTriangles::Register(btCollisionDispatcher& dispatcher, btCollisionAlgorithmCreateFunc* function)
    {
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE, function);
    }
}
