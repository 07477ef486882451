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
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Physics/Bullet/BulletEdges.h"
#include "Physics/Bullet/BulletPlanes.h"
#include "Physics/Bullet/BulletTouches.h"

namespace Veltrane
{
    namespace
    {
        // How near a way must lie to a face's normal to cross that face: within 45 degrees.
        const btScalar Across = btScalar(0.7071f);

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

        // Whether the listing's faces hold its box, as Bullet tests it, where the box is flat
        // and long along one axis only: of its eight corners, which Bullet tests one by one,
        // those at one end are one point, the flat axes adding nothing but a sign to a zero.
        bool Contains(const btConvexPolyhedron& polyhedron, const int longest)
        {
            for (const btScalar sign : {btScalar(1), btScalar(-1)})
            {
                btVector3 reach(0, 0, 0);
                reach[longest] = sign * polyhedron.m_extents[longest];
                const btVector3 corner = polyhedron.m_localCenter + reach;
                for (int side = 0; side < polyhedron.m_faces.size(); ++side)
                {
                    const btScalar* const plane = polyhedron.m_faces[side].m_plane;
                    if (corner.dot(btVector3(plane[0], plane[1], plane[2])) + plane[3] > btScalar(0)) return false;
                }
            }
            return true;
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
                if (!Contains(polyhedron, longest)) polyhedron.m_extents = btVector3(cube, cube, cube);
            }
            else
            {
                polyhedron.initialize2();
            }
        }

        // A polyhedron as Bullet's search and clipping meet it: its corners, face normals
        // and edges placed in the world, each once where Bullet places them again at every
        // way it tries.
        struct Placed
        {
            const btConvexPolyhedron* polyhedron = nullptr;
            const btTransform* place = nullptr;
            btAlignedObjectArray<btVector3> corners;
            btAlignedObjectArray<btVector3> normals;
            btAlignedObjectArray<btVector3> edges;
            // The corners' coordinates, each axis in a row, and their heights along a way.
            btAlignedObjectArray<btScalar> xs, ys, zs;
            mutable btAlignedObjectArray<btScalar> heights;

            void Set(const btConvexPolyhedron& listed, const btTransform& at)
            {
                polyhedron = &listed;
                place = &at;
                const int count = listed.m_vertices.size();
                corners.resize(count);
                xs.resize(count);
                ys.resize(count);
                zs.resize(count);
                heights.resize(count);
                for (int n = 0; n < count; ++n)
                {
                    corners[n] = at * listed.m_vertices[n];
                    xs[n] = corners[n].x();
                    ys[n] = corners[n].y();
                    zs[n] = corners[n].z();
                }
                normals.resize(listed.m_faces.size());
                for (int n = 0; n < normals.size(); ++n)
                {
                    const btScalar* const plane = listed.m_faces[n].m_plane;
                    normals[n] = at.getBasis() * btVector3(plane[0], plane[1], plane[2]);
                }
                edges.resize(listed.m_uniqueEdges.size());
                for (int n = 0; n < edges.size(); ++n) edges[n] = at.getBasis() * listed.m_uniqueEdges[n];
            }

            // How far the box inside the polyhedron, or its inner sphere, reaches along the way.
            btScalar Inner(const btVector3& way) const
            {
                const btMatrix3x3& basis = place->getBasis();
                const btVector3& r0 = basis[0];
                const btVector3& r1 = basis[1];
                const btVector3& r2 = basis[2];
                const btScalar local[3] = {r0.x() * way.x() + r1.x() * way.y() + r2.x() * way.z(),
                                           r0.y() * way.x() + r1.y() * way.y() + r2.y() * way.z(),
                                           r0.z() * way.x() + r1.z() * way.y() + r2.z() * way.z()};
                // Bullet takes the box's corner the way's side of each axis: its extent times
                // the size of the way's share, the same products.
                const btVector3& extents = polyhedron->m_extents;
                const btScalar reach = extents[0] * btFabs(local[0]) + extents[1] * btFabs(local[1]) +
                                       extents[2] * btFabs(local[2]);
                return reach > polyhedron->m_radius ? reach : polyhedron->m_radius;
            }
        };

        // The lowest and highest of a polyhedron's placed corners along a way, and the first
        // corners found there, as Bullet's projection finds them.
        struct Span
        {
            btScalar low = FLT_MAX, high = -FLT_MAX;
            btVector3 atlow = btVector3(0, 0, 0), athigh = btVector3(0, 0, 0);

            Span(const Placed& placed, const btVector3& way)
            {
                const int count = placed.corners.size();
                btScalar* const heights = &placed.heights[0];
                const btScalar *const xs = &placed.xs[0], *const ys = &placed.ys[0], *const zs = &placed.zs[0];
                for (int n = 0; n < count; ++n) heights[n] = xs[n] * way.x() + ys[n] * way.y() + zs[n] * way.z();
                int lowest = -1, highest = -1;
                for (int n = 0; n < count; ++n)
                {
                    const btScalar height = heights[n];
                    const bool below = height < low, above = height > high;
                    low = below ? height : low;
                    lowest = below ? n : lowest;
                    high = above ? height : high;
                    highest = above ? n : highest;
                }
                if (lowest >= 0) atlow = placed.corners[lowest];
                if (highest >= 0) athigh = placed.corners[highest];
                if (low > high)
                {
                    btSwap(low, high);
                    btSwap(atlow, athigh);
                }
            }
        };

        // Bullet's search for the way apart of two polyhedra, step for step and bit for bit
        // (btPolyhedralContactClipping::findSeparatingAxis, with its test of the boxes
        // inside), on the corners placed once. Bullet turns the way it finds from the
        // second's middle to the first's; a way across the face of a triangle the first
        // was held on (see BulletPlanes::Held) is turned to that side instead.
        class Search
        {
        public:
            Search(const Placed& a, const Placed& b, const btVector3& held) : a(a), b(b), held(held)
            {
                apart = (*a.place * a.polyhedron->m_localCenter) - (*b.place * b.polyhedron->m_localCenter);
            }

            // False where the two are apart; else the way to push the first out, Bullet's
            // contact where two edges meet made.
            bool Find(btVector3& way, btDiscreteCollisionDetectorInterface::Result& result)
            {
                // The body's own faces are measured whatever the boxes inside say: Bullet's
                // box inside a triangle is flat in its plane and as long as its bounds, and
                // reaches past its edges by up to half its length, so that a crate the width
                // of a pit of triangles, touching only by its sides the long triangles of the
                // floor at the pit's rim, had the way across its side passed over, and was
                // pushed down into the pit's bottom or held on the rim.
                whole = true;
                const bool faces = Faces(a, way);
                whole = false;
                if (!faces || !Faces(b, way)) return false;
                int edgea = -1, edgeb = -1;
                btVector3 witnessa(0, 0, 0), witnessb(0, 0, 0);
                for (int e0 = 0; e0 < a.edges.size(); ++e0)
                {
                    for (int e1 = 0; e1 < b.edges.size(); ++e1)
                    {
                        btVector3 cross = a.edges[e0].cross(b.edges[e1]);
                        if (AlmostZero(cross)) continue;
                        cross = cross.normalize();
                        btVector3 wa, wb;
                        bool closer = false;
                        if (!Try(Out(cross), way, &closer, &wa, &wb)) return false;
                        if (!closer) continue;
                        edgea = e0;
                        edgeb = e1;
                        witnessa = wa;
                        witnessb = wb;
                    }
                }
                if (edgea >= 0 && edgeb >= 0) EdgeContact(a.edges[edgea], b.edges[edgeb], witnessa, witnessb, result);
                if (Toward(way).dot(way) < 0.0f) way = -way;
                return true;
            }

        private:
            const Placed& a;
            const Placed& b;
            const btVector3 held;
            // The most faces whose twins are looked for.
            static const int Twins = 8;
            // From the second's middle to the first's.
            btVector3 apart;
            btScalar least = FLT_MAX;
            // Whether the way is measured even where the boxes inside pass it over.
            bool whole = false;

            static bool AlmostZero(const btVector3& v)
            {
                return !(btFabs(v.x()) > 1e-6 || btFabs(v.y()) > 1e-6 || btFabs(v.z()) > 1e-6);
            }

            // The ways of a polyhedron's faces, turned out. A way tried before, as a box's
            // opposite faces and a triangle's two give, would change nothing: the least
            // depth only falls. A polyhedron of many faces has few twins to find.
            bool Faces(const Placed& polyhedron, btVector3& way)
            {
                const int count = polyhedron.normals.size();
                btVector3 ways[Twins];
                for (int n = 0; n < count; ++n)
                {
                    const btVector3 candidate = Out(polyhedron.normals[n]);
                    if (count > Twins)
                    {
                        if (!Try(candidate, way)) return false;
                        continue;
                    }
                    ways[n] = candidate;
                    bool twin = false;
                    for (int m = 0; m < n && !twin; ++m)
                        twin = std::memcmp(&ways[m], &candidate, 3 * sizeof(btScalar)) == 0;
                    if (!twin && !Try(candidate, way)) return false;
                }
                return true;
            }

            // What a way found is turned towards: the side held where it crosses that face,
            // else the first's middle.
            btVector3 Toward(const btVector3& way) const
            {
                return btFabs(held.dot(way)) >= Across ? held : apart;
            }

            btVector3 Out(btVector3 way) const
            {
                if (apart.dot(way) < 0) way *= -1.f;
                return way;
            }

            // False where the way parts them. A way on which the boxes inside already
            // overlap more than on the best so far is passed over, as Bullet passes it.
            bool Try(const btVector3& candidate, btVector3& way, bool* closer = nullptr, btVector3* wa = nullptr,
                     btVector3* wb = nullptr)
            {
                const btScalar along = apart.dot(candidate);
                const btScalar reach = b.Inner(candidate) + a.Inner(candidate);
                const btScalar d0 = reach + along;
                const btScalar d1 = reach - along;
                if (!whole && (d0 < d1 ? d0 : d1) > least) return true;
                const Span first(a, candidate);
                const Span second(b, candidate);
                if (first.high < second.low || second.high < first.low) return false;
                const btScalar over0 = first.high - second.low;
                const btScalar over1 = second.high - first.low;
                const bool low = over0 < over1;
                const btScalar depth = low ? over0 : over1;
                if (!(depth < least)) return true;
                least = depth;
                way = candidate;
                if (closer)
                {
                    *closer = true;
                    *wa = low ? first.athigh : first.atlow;
                    *wb = low ? second.atlow : second.athigh;
                }
                return true;
            }

            // Bullet's contact between the nearest points of two edges' lines.
            void EdgeContact(const btVector3& dira, const btVector3& dirb, const btVector3& witnessa,
                             const btVector3& witnessb, btDiscreteCollisionDetectorInterface::Result& result) const
            {
                const btVector3 translation = witnessb - witnessa;
                const btScalar half = 1e30f;
                const btScalar ab = btDot(dira, dirb);
                const btScalar at = btDot(dira, translation);
                const btScalar bt = btDot(dirb, translation);
                const btScalar denom = 1.0f - ab * ab;
                btScalar ta = 0.0f;
                if (denom != 0.0f) ta = btClamped((at - bt * ab) / denom, -half, half);
                btScalar tb = ta * ab - bt;
                if (tb < -half || tb > half)
                {
                    tb = tb < -half ? -half : half;
                    ta = btClamped(tb * ab + at, -half, half);
                }
                const btVector3 offseta = dira * ta;
                const btVector3 offsetb = dirb * tb;
                btVector3 between = translation - offseta + offsetb;
                const btScalar length2 = between.length2();
                if (!(length2 > SIMD_EPSILON)) return;
                const btScalar length = btSqrt(length2);
                between *= 1.f / length;
                if (between.dot(Toward(between)) < 0.f) between *= -1.f;
                result.addContactPoint(between, witnessb + offsetb, -length);
            }
        };

        // Bullet's clipping of a polygon against the first polyhedron's face that the way
        // points least along, and its contacts of what is left behind that face, step for
        // step and bit for bit (btPolyhedralContactClipping::clipFaceAgainstHull), with the
        // face normals and corners placed once.
        void Clip(const btVector3& way, const Placed& a, btVertexArray& polygon, btVertexArray& spare,
                  const btScalar nearest, const btScalar farthest, btDiscreteCollisionDetectorInterface::Result& result)
        {
            spare.resize(0);
            btVertexArray* in = &polygon;
            btVertexArray* out = &spare;
            out->reserve(in->size());
            int closest = -1;
            btScalar least = FLT_MAX;
            for (int n = 0; n < a.normals.size(); ++n)
            {
                const btScalar along = a.normals[n].dot(way);
                if (!(along < least)) continue;
                least = along;
                closest = n;
            }
            if (closest < 0) return;
            const btConvexPolyhedron& polyhedron = *a.polyhedron;
            const btFace& face = polyhedron.m_faces[closest];
            const btVector3& normal = a.normals[closest];
            const int count = face.m_indices.size();
            for (int n = 0; n < count; ++n)
            {
                const btVector3 edge = polyhedron.m_vertices[face.m_indices[n]] -
                                       polyhedron.m_vertices[face.m_indices[(n + 1) % count]];
                const btVector3 side = -(a.place->getBasis() * edge).cross(normal);
                const btScalar offset = -a.corners[face.m_indices[n]].dot(side);
                btPolyhedralContactClipping::clipFace(*in, *out, side, offset);
                btSwap(in, out);
                out->resize(0);
            }
            const btScalar offset = face.m_plane[3] - normal.dot(a.place->getOrigin());
            for (int n = 0; n < in->size(); ++n)
            {
                const btVector3& corner = in->at(n);
                btScalar depth = normal.dot(corner) + offset;
                if (depth <= nearest) depth = nearest;
                if (depth <= farthest) result.addContactPoint(way, corner, depth);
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

        class MeshFunction;

        class TriangleFunction : public btCollisionAlgorithmCreateFunc
        {
        public:
            btCollisionAlgorithmCreateFunc* const inner;
            // The functions for bodies and meshes, around Bullet's.
            std::vector<std::unique_ptr<MeshFunction>> meshes;
            // How many pairs of a body and a mesh are being met, and a number that changes
            // whenever one begins or ends.
            int pairs = 0, serial = 0;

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
                const BulletEdges::Meeting meeting;
                result->setPersistentManifold(manifold);
                const btVector3* const corners = static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
                List(corners, polyhedron);
                Measure(polyhedron);
                const btTransform& place = triangle->getWorldTransform();
                Place(faces, body->getWorldTransform());
                second.Set(polyhedron, place);
                // The triangle as Bullet clips it: its corners in their own order.
                placed.resize(0);
                for (int n = 1; n <= 3; ++n) placed.push_back(second.corners[n % 3]);
                const btScalar threshold = manifold->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
                btVector3 apart(0, 0, 0);
                if (!Search(first, second, BulletPlanes::Held(triangle, body)).Find(apart, *result)) return;
                Clip(apart, first, placed, clipped, btScalar(-1e30f) - threshold, threshold, *result);
            }

        private:
            // What the body was placed from within the pair being met.
            const btConvexPolyhedron* keptfaces = nullptr;
            btTransform keptplace;
            int keptserial = -1;

            static bool Same(const btTransform& a, const btTransform& b)
            {
                for (int row = 0; row < 3; ++row)
                    if (std::memcmp(a.getBasis()[row].m_floats, b.getBasis()[row].m_floats, 3 * sizeof(btScalar)))
                        return false;
                return std::memcmp(a.getOrigin().m_floats, b.getOrigin().m_floats, 3 * sizeof(btScalar)) == 0;
            }

            // The body placed for Bullet's search, once for all the triangles of a mesh it
            // meets at one place: nothing is freed while one pair is met.
            void Place(const btConvexPolyhedron& faces, const btTransform& at)
            {
                if (pairs > 0 && keptserial == serial && keptfaces == &faces && Same(keptplace, at))
                {
                    first.polyhedron = &faces;
                    first.place = &at;
                    return;
                }
                first.Set(faces, at);
                keptfaces = &faces;
                keptplace = at;
                keptserial = pairs > 0 ? serial : -1;
            }

            // Kept from meeting to meeting, as Bullet keeps its own lists.
            btConvexPolyhedron polyhedron;
            Placed first, second;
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

        // Bullet's algorithm for a body and a mesh, within which the pair's meetings with
        // the mesh's triangles stand.
        class MeshAlgorithm : public btCollisionAlgorithm
        {
        public:
            MeshAlgorithm(const btCollisionAlgorithmConstructionInfo& info, btCollisionAlgorithm* inner,
                          TriangleFunction& function)
                : btCollisionAlgorithm(info), inner(inner), function(function)
            {
                btManifoldArray manifolds;
                inner->getAllContactManifolds(manifolds);
                shared = manifolds.size() > 0 ? manifolds[0] : nullptr;
            }

            ~MeshAlgorithm() override
            {
                inner->~btCollisionAlgorithm();
                m_dispatcher->freeCollisionAlgorithm(inner);
            }

            void processCollision(const btCollisionObjectWrapper* first, const btCollisionObjectWrapper* second,
                                  const btDispatcherInfo& info, btManifoldResult* result) override
            {
                ++function.pairs;
                ++function.serial;
                {
                    const BulletPlanes::Meeting meeting(planes, *m_dispatcher, shared);
                    inner->processCollision(first, second, info, result);
                    // A ball's points wait until every triangle has been met.
                    if (BulletTouches* const touches = dynamic_cast<BulletTouches*>(result)) touches->Flush();
                }
                planes.Refresh(*result);
                --function.pairs;
                ++function.serial;
            }

            btScalar calculateTimeOfImpact(btCollisionObject* first, btCollisionObject* second,
                                           const btDispatcherInfo& info, btManifoldResult* result) override
            {
                return inner->calculateTimeOfImpact(first, second, info, result);
            }

            void getAllContactManifolds(btManifoldArray& manifolds) override
            {
                inner->getAllContactManifolds(manifolds);
                planes.Gather(manifolds);
            }

        private:
            btCollisionAlgorithm* const inner;
            TriangleFunction& function;
            // Bullet's manifold for the pair, and one for each other plane the body meets.
            btPersistentManifold* shared = nullptr;
            BulletPlanes planes;
        };

        class MeshFunction : public btCollisionAlgorithmCreateFunc
        {
        public:
            // The kinds of collision it is for.
            const int first, second;

            MeshFunction(btCollisionAlgorithmCreateFunc* inner, TriangleFunction& function, const int first,
                         const int second)
                : first(first), second(second), inner(inner), function(function)
            {
            }

            btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                           const btCollisionObjectWrapper* a,
                                                           const btCollisionObjectWrapper* b) override
            {
                btCollisionAlgorithm* const algorithm = inner->CreateCollisionAlgorithm(info, a, b);
                void* const memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(MeshAlgorithm));
                return new (memory) MeshAlgorithm(info, algorithm, function);
            }

        private:
            btCollisionAlgorithmCreateFunc* const inner;
            TriangleFunction& function;
        };

        // The bodies whose meetings with triangles are made here (see BulletFaces for the
        // stand-ins of cylinders and hulls), balls and ellipsoids among them, and the meshes
        // they meet them in.
        const int Bodies[] = {BOX_SHAPE_PROXYTYPE,    CONVEX_HULL_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE,
                              CONE_SHAPE_PROXYTYPE,   SPHERE_SHAPE_PROXYTYPE,      CUSTOM_CONVEX_SHAPE_TYPE};
        const int Meshes[] = {TRIANGLE_MESH_SHAPE_PROXYTYPE, SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE};
    }

    btCollisionAlgorithmCreateFunc* BulletTriangles::Function(btCollisionConfiguration& configuration)
    {
        TriangleFunction* const function = new TriangleFunction(
            configuration.getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE));
        for (const int body : Bodies)
        {
            for (const int mesh : Meshes)
            {
                for (const bool swapped : {false, true})
                {
                    const int first = swapped ? mesh : body, second = swapped ? body : mesh;
                    function->meshes.emplace_back(new MeshFunction(
                        configuration.getCollisionAlgorithmCreateFunc(first, second), *function, first, second));
                }
            }
        }
        return function;
    }

    void BulletTriangles::Register(btCollisionDispatcher& dispatcher, btCollisionAlgorithmCreateFunc* function)
    {
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE, function);
        for (const std::unique_ptr<MeshFunction>& mesh : static_cast<TriangleFunction*>(function)->meshes)
            dispatcher.registerCollisionCreateFunc(mesh->first, mesh->second, mesh.get());
    }
}
