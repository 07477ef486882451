/*
 * Turns Bullet collision shapes into flat polygons wound outward in world space, and derives
 * bounds, thickness, volume and mesh-triangle data from them. List dispatches on the shape type:
 * the box, sphere, cylinder and cone lists build polygons about the local origin and pass them
 * through Emit, hulls are rebuilt face by face, meshes hand over their stored triangles, and
 * compounds recurse with each child's transform composed onto the caller's. Bounds and Thinnest
 * use Support, the exact farthest surface point, rather than Bullet's padded boxes, and HullVolume
 * reuses List on the identity transform. Triangle and both FaceNormal overloads read one mesh
 * triangle through its part's locked vertex and index buffers.
 */
#include "Physics/Bullet/BulletGeometry.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>

#include "Physics/Bullet/BulletConvert.h"

namespace Veltrane
{
    namespace
    {
        const float Pi = 3.14159265358979f;
        // Bounds wide enough that the mesh walk in ListMesh reaches every triangle.
        const float Huge = 1e30f;

        // A round shape's frame: its axis is `up`, the other two follow cyclically, so
        // turning a polygon into it keeps its winding.
        struct Frame
        {
            // Axis index 0, 1 or 2; the default 1 is the frame ListSphere uses.
            int up = 1;
            // The three other arguments go to `up`, `up + 1` and `up + 2` modulo 3; with up = 1,
            // side lands on z and across on x.
            Vec3 Place(const float across, const float along, const float side) const
            {
                Vec3 v;
                v[up] = along;
                v[(up + 1) % 3] = side;
                v[(up + 2) % 3] = across;
                return v;
            }
        };

        Vec3 Ring(const Frame& frame, const float radius, const float height, const int segment)
        {
            // Segment may equal Segments (ListSphere asks for segment + 1), giving angle 2π, the
            // same point as segment 0, so the ring closes without wrapping the index.
            const float angle = 2 * Pi * segment / BulletGeometry::Segments;
            return frame.Place(radius * std::cos(angle), height, radius * std::sin(angle));
        }

        // Callers pass non-empty polygons; the mean of the corners serves as an interior point for
        // winding.
        Vec3 Centroid(const BulletGeometry::Polygon& polygon)
        {
            Vec3 sum;
            for (const Vec3& corner : polygon) sum += corner;
            return sum / static_cast<float>(polygon.size());
        }

        // Polygons about the local origin; each faces away from it.
        void Emit(BulletGeometry::Polygon polygon, const btTransform& transform, const BulletGeometry::Visitor& visit)
        {
            // The shape surrounds the local origin, so the direction from the origin to the face's
            // centroid is outward; the polygon is taken by value so reversing it leaves the
            // caller's copy alone.
            BulletGeometry::Wind(polygon, Centroid(polygon));
            // Winding is fixed before transforming, since the outward test needs local
            // coordinates.
            for (Vec3& corner : polygon) corner = BulletConvert::Vector(transform * BulletConvert::Vector(corner));
            visit(polygon);
        }

        // Emits six quads, two per axis; getHalfExtentsWithMargin keeps the listed box the same
        // size as the one Bullet collides with.
        void ListBox(const btBoxShape* box, const btTransform& transform, const BulletGeometry::Visitor& visit)
        {
            const btVector3 half = box->getHalfExtentsWithMargin();
            for (int axis = 0; axis < 3; ++axis)
            {
                for (const float side : {-1.0f, 1.0f})
                {
                    BulletGeometry::Polygon face;
                    for (const float a : {-1.0f, 1.0f})
                    {
                        for (const float b : {-1.0f, 1.0f})
                        {
                            Vec3 corner;
                            corner[axis] = side * half[axis];
                            corner[(axis + 1) % 3] = a * half[(axis + 1) % 3];
                            // Multiplying by a*b makes the corners run (−,+), (−,−), (+,−), (+,+)
                            // in the face's two other axes, walking round the square instead of
                            // zigzagging across it.
                            corner[(axis + 2) % 3] = a * b * half[(axis + 2) % 3];
                            face.push_back(corner);
                        }
                    }
                    Emit(face, transform, visit);
                }
            }
        }

        // Latitude runs from 0 at the top pole to π at the bottom, giving Rings bands of Segments
        // faces each.
        void ListSphere(const float radius, const btTransform& transform, const BulletGeometry::Visitor& visit)
        {
            const Frame frame;
            auto point = [&](const int ring, const int segment) {
                const float latitude = Pi * ring / BulletGeometry::Rings;
                return Ring(frame, radius * std::sin(latitude), radius * std::cos(latitude), segment);
            };
            for (int ring = 0; ring < BulletGeometry::Rings; ++ring)
            {
                for (int segment = 0; segment < BulletGeometry::Segments; ++segment)
                {
                    BulletGeometry::Polygon face;
                    face.push_back(point(ring, segment));
                    // On the top band the two upper corners are both the pole, so the face drops
                    // one and becomes a triangle.
                    if (ring > 0) face.push_back(point(ring, segment + 1));
                    face.push_back(point(ring + 1, segment + 1));
                    // Likewise the bottom band's two lower corners coincide at the bottom pole.
                    if (ring + 1 < BulletGeometry::Rings) face.push_back(point(ring + 1, segment));
                    Emit(face, transform, visit);
                }
            }
        }

        // A cylinder when the top radius equals the bottom one, a cone when it is zero.
        void ListRound(const Frame& frame, const float bottom, const float top, const float half,
                       const btTransform& transform, const BulletGeometry::Visitor& visit)
        {
            // The two caps are built first because the side faces reuse their corners.
            BulletGeometry::Polygon low, high;
            for (int segment = 0; segment < BulletGeometry::Segments; ++segment)
            {
                low.push_back(Ring(frame, bottom, -half, segment));
                high.push_back(Ring(frame, top, half, segment));
            }
            Emit(low, transform, visit);
            // A cone's top ring has zero radius, so no top cap is emitted and each side face below
            // keeps three corners.
            if (top > 0) Emit(high, transform, visit);
            for (int segment = 0; segment < BulletGeometry::Segments; ++segment)
            {
                const int next = (segment + 1) % BulletGeometry::Segments;
                // The corners of side faces all come from the caps, so the sides and caps share
                // the same points and meet without gaps.
                BulletGeometry::Polygon side = {low[segment], low[next], high[next]};
                if (top > 0) side.push_back(high[segment]);
                Emit(side, transform, visit);
            }
        }

        // Rebuilds the hull's faces from its points, since btConvexHullShape stores only points.
        void ListHull(const btConvexHullShape* hull, const btTransform& transform, const BulletGeometry::Visitor& visit)
        {
            btConvexHullComputer computer;
            // Zero shrink keeps the computed hull on the given points.
            computer.compute(&hull->getUnscaledPoints()->x(), sizeof(btVector3), hull->getNumPoints(), 0, 0);
            // The vertex mean lies inside the hull even when the hull does not surround its local
            // origin, so it stands in for the origin Emit relies on.
            Vec3 middle;
            for (int n = 0; n < computer.vertices.size(); ++n) middle += BulletConvert::Vector(computer.vertices[n]);
            if (computer.vertices.size() > 0) middle /= static_cast<float>(computer.vertices.size());
            for (int f = 0; f < computer.faces.size(); ++f)
            {
                BulletGeometry::Polygon face;
                const btConvexHullComputer::Edge* const first = &computer.edges[computer.faces[f]];
                const btConvexHullComputer::Edge* edge = first;
                do
                {
                    face.push_back(BulletConvert::Vector(computer.vertices[edge->getSourceVertex()]));
                    edge = edge->getNextEdgeOfFace();
                } while (edge != first && face.size() <= static_cast<size_t>(computer.vertices.size()));
                // The direction from the hull's middle to the face's centroid is outward.
                BulletGeometry::Wind(face, Centroid(face) - middle);
                for (Vec3& corner : face) corner = BulletConvert::Vector(transform * BulletConvert::Vector(corner));
                visit(face);
            }
        }

        // Receives every triangle of a mesh, scales it, moves it into world space and passes it on
        // without rewinding, as a mesh triangle has no inside.
        class TriangleLister : public btInternalTriangleIndexCallback
        {
        public:
            TriangleLister(const btTransform& transform, const btVector3& scale, const BulletGeometry::Visitor& visit)
                : transform(transform), scale(scale), visit(visit)
            {
            }

            // Scale is applied before the transform, so it acts in the mesh's own frame.
            void internalProcessTriangleIndex(btVector3* triangle, int, int) override
            {
                BulletGeometry::Polygon face;
                for (int corner = 0; corner < 3; ++corner)
                    face.push_back(BulletConvert::Vector(transform * (triangle[corner] * scale)));
                visit(face);
            }

        private:
            // The transform and visitor are held by reference; the lister must not outlive the
            // ListMesh call that creates it.
            const btTransform& transform;
            const btVector3 scale;
            const BulletGeometry::Visitor& visit;
        };

        void ListMesh(const btBvhTriangleMeshShape* mesh, const btVector3& scale, const btTransform& transform,
                      const BulletGeometry::Visitor& visit)
        {
            TriangleLister lister(transform, scale, visit);
            // InternalProcessAllTriangles walks the mesh interface directly, not the shape's tree.
            mesh->getMeshInterface()->InternalProcessAllTriangles(&lister, btVector3(-Huge, -Huge, -Huge),
                                                                  btVector3(Huge, Huge, Huge));
        }

        // The unit direction of `direction` across the axis `up`, or zero when the direction lies
        // along the axis, as at a cylinder's end.
        Vec3 Radial(const Vec3& direction, const int up)
        {
            Vec3 across = direction;
            across[up] = 0;
            const float length = across.Length();
            return length > 0 ? across / length : Vec3();
        }

        // The corners of a mesh triangle in the mesh's own frame, scaled, or false for
        // other shapes.
        bool TriangleCorners(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info,
                             btVector3* corners)
        {
            const btCollisionShape* shape = object->getCollisionShape();
            btVector3 scale(1, 1, 1);
            if (shape->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE)
            {
                const auto* const scaled = static_cast<const btScaledBvhTriangleMeshShape*>(shape);
                scale = scaled->getLocalScaling();
                shape = scaled->getChildShape();
            }
            // Only an unscaled or scaled BVH triangle mesh, with a shape info naming the triangle,
            // gives corners.
            if (!info || !shape->isConcave() || shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return false;
            const btStridingMeshInterface* const mesh =
                static_cast<const btTriangleMeshShape*>(shape)->getMeshInterface();
            const unsigned char* vertices = nullptr;
            const unsigned char* indices = nullptr;
            int count = 0, stride = 0, indexstride = 0, faces = 0;
            PHY_ScalarType type, indextype;
            // The part's buffers are locked for reading and must be unlocked below once the three
            // corners are read.
            mesh->getLockedReadOnlyVertexIndexBase(&vertices, count, type, stride, &indices, indexstride, faces,
                                                   indextype, info->m_shapePart);
            for (int n = 0; n < 3; ++n)
            {
                // Each triangle's three indices sit together, so the triangle starts at its index
                // times the index stride.
                const unsigned char* const index = indices + info->m_triangleIndex * indexstride;
                // 16-bit indices are read as unsigned short; any other type is read as 32-bit int.
                const int v = indextype == PHY_SHORT ? reinterpret_cast<const unsigned short*>(index)[n]
                                                     : reinterpret_cast<const int*>(index)[n];
                const unsigned char* const at = vertices + v * stride;
                corners[n] = type == PHY_DOUBLE ? btVector3(btScalar(reinterpret_cast<const double*>(at)[0]),
                                                            btScalar(reinterpret_cast<const double*>(at)[1]),
                                                            btScalar(reinterpret_cast<const double*>(at)[2]))
                                                : btVector3(reinterpret_cast<const float*>(at)[0],
                                                            reinterpret_cast<const float*>(at)[1],
                                                            reinterpret_cast<const float*>(at)[2]);
                // The mesh interface's own scaling and the scaled shape's scaling both apply, in
                // the mesh's frame.
                corners[n] *= mesh->getScaling() * scale;
            }
            // Unlocks the same part that was locked above.
            mesh->unLockReadOnlyVertexBase(info->m_shapePart);
            return true;
        }

        // The face normal of a mesh triangle in world space, or false for other shapes.
        bool TriangleNormal(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info,
                            btVector3& normal)
        {
            btVector3 corners[3];
            if (!TriangleCorners(object, info, corners)) return false;
            // The local cross product is turned by the object's rotation only; the corners'
            // winding sets which side the normal faces.
            normal = object->getWorldTransform().getBasis() * (corners[1] - corners[0]).cross(corners[2] - corners[0]);
            // A triangle with too little area has no reliable normal, so the caller falls back to
            // its own.
            if (normal.length2() < SIMD_EPSILON) return false;
            normal.normalize();
            return true;
        }

        // Zero counts as positive, so a direction square to a cylinder's axis picks the top end.
        float Sign(const float value) { return value < 0 ? -1.0f : 1.0f; }

        // The farthest point of the exact surface along the direction.
        Vec3 Support(const btConvexShape* shape, Vec3 direction)
        {
            // Only shapes Bullet reaches through localGetSupportingVertex are handled here; the
            // three round or hull cases compute the point directly.
            switch (shape->getShapeType())
            {
            case CYLINDER_SHAPE_PROXYTYPE:
            {
                const btCylinderShape* const cylinder = static_cast<const btCylinderShape*>(shape);
                const int up = cylinder->getUpAxis();
                const btVector3 half = cylinder->getHalfExtentsWithMargin();
                // For up = 1, half (0.5, 1, 0.5) and direction (1, 1, 0): radial (1, 0, 0) times
                // radius 0.5, then y = +1, giving (0.5, 1, 0).
                Vec3 point = Radial(direction, up) * half[(up + 1) % 3];
                point[up] = Sign(direction[up]) * half[up];
                return point;
            }
            case CONE_SHAPE_PROXYTYPE:
            {
                const btConeShape* const cone = static_cast<const btConeShape*>(shape);
                const int up = cone->getConeUpIndex();
                Vec3 apex, rim = Radial(direction, up) * cone->getRadius();
                apex[up] = cone->getHeight() / 2;
                rim[up] = -cone->getHeight() / 2;
                // A cone's farthest point is either its apex or the rim point below the direction;
                // ties go to the apex.
                return apex.Dot(direction) >= rim.Dot(direction) ? apex : rim;
            }
            case CONVEX_HULL_SHAPE_PROXYTYPE:
                // Hull points already are the surface, so the margin Bullet would add is left out.
                return BulletConvert::Vector(shape->localGetSupportingVertexWithoutMargin(BulletConvert::Vector(direction)));
            default:
                // Other convex shapes keep Bullet's support, margin included.
                return BulletConvert::Vector(shape->localGetSupportingVertex(BulletConvert::Vector(direction)));
            }
        }

        // Gives a tight axis-aligned box: for each world axis the farthest surface points along
        // plus and minus that axis bound it exactly.
        void ConvexBounds(const btConvexShape* shape, const btTransform& transform, AABB& box)
        {
            const btMatrix3x3& basis = transform.getBasis();
            for (int axis = 0; axis < 3; ++axis)
            {
                btVector3 world(0, 0, 0);
                world[axis] = 1;
                // A row vector times the basis is the basis transposed times the vector, so this
                // is the world axis in the shape's local frame.
                const Vec3 local = BulletConvert::Vector(world * basis);
                // The support point moved back to world space; its coordinate on this axis is the
                // box's extent there.
                box.max[axis] = (transform * BulletConvert::Vector(Support(shape, local)))[axis];
                box.min[axis] = (transform * BulletConvert::Vector(Support(shape, -local)))[axis];
            }
        }

        // The first box replaces `box`, so whatever `box` held beforehand is ignored; later ones
        // grow it.
        void Merge(const AABB& one, AABB& box, bool& any)
        {
            if (any)
                box.Add(one);
            else
                box = one;
            any = true;
        }

        // Sums signed tetrahedra from the origin to every fan triangle of the outward faces, so an
        // origin outside the hull still gives the right volume.
        float HullVolume(const btConvexHullShape* hull, Vec3& centroid)
        {
            double volume = 0;
            Vec3 weighted;
            BulletGeometry::List(hull, btTransform::getIdentity(), [&](const BulletGeometry::Polygon& face) {
                for (size_t n = 2; n < face.size(); ++n)
                {
                    // The tetrahedron from the origin to one fan triangle of the face.
                    const float six = face[0].Dot(face[n - 1].Cross(face[n]));
                    // The triple product is six times the tetrahedron's volume; summed in double
                    // to limit rounding over many faces.
                    volume += six / 6.0;
                    // A tetrahedron with a corner at the origin has its centroid at (a + b + c) /
                    // 4, weighted by its volume six / 6, hence six / 24.
                    weighted += (face[0] + face[n - 1] + face[n]) * (six / 24.0f);
                }
            });
            // A flat or empty hull gives no positive volume, so 0 is returned and the centroid
            // keeps the value Volume set.
            if (volume <= 0) return 0;
            centroid = weighted / static_cast<float>(volume);
            return static_cast<float>(volume);
        }
    }

    // Makes the right-hand normal of the first three corners point along `outward`, reversing the
    // order if it does not; it assumes a flat convex polygon and leaves fewer than three corners
    // alone.
    void BulletGeometry::Wind(Polygon& polygon, const Vec3& outward)
    {
        if (polygon.size() < 3) return;
        // This equals (p1 − p0) × (p2 − p0); for p0 = (1,0,0), p1 = 0, p2 = (0,1,0) it is
        // (0,0,−1).
        const Vec3 normal = (polygon[2] - polygon[1]).Cross(polygon[0] - polygon[1]);
        if (normal.Dot(outward) < 0) std::reverse(polygon.begin(), polygon.end());
    }

    // Calls `visit` once per polygon, in world space under `transform`.
    void BulletGeometry::List(const btCollisionShape* shape, const btTransform& transform, const Visitor& visit)
    {
        switch (shape->getShapeType())
        {
        case BOX_SHAPE_PROXYTYPE:
            ListBox(static_cast<const btBoxShape*>(shape), transform, visit);
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            ListSphere(static_cast<const btSphereShape*>(shape)->getRadius(), transform, visit);
            break;
        case CYLINDER_SHAPE_PROXYTYPE:
        {
            const btCylinderShape* const cylinder = static_cast<const btCylinderShape*>(shape);
            Frame frame;
            frame.up = cylinder->getUpAxis();
            const btVector3 half = cylinder->getHalfExtentsWithMargin();
            const float radius = half[(frame.up + 1) % 3];
            ListRound(frame, radius, radius, half[frame.up], transform, visit);
            break;
        }
        case CONE_SHAPE_PROXYTYPE:
        {
            const btConeShape* const cone = static_cast<const btConeShape*>(shape);
            Frame frame;
            frame.up = cone->getConeUpIndex();
            ListRound(frame, cone->getRadius(), 0, cone->getHeight() / 2, transform, visit);
            break;
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE:
            ListHull(static_cast<const btConvexHullShape*>(shape), transform, visit);
            break;
        case TRIANGLE_MESH_SHAPE_PROXYTYPE:
            ListMesh(static_cast<const btBvhTriangleMeshShape*>(shape), btVector3(1, 1, 1), transform, visit);
            break;
        case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE:
        {
            const btScaledBvhTriangleMeshShape* const scaled = static_cast<const btScaledBvhTriangleMeshShape*>(shape);
            ListMesh(scaled->getChildShape(), scaled->getLocalScaling(), transform, visit);
            break;
        }
        case COMPOUND_SHAPE_PROXYTYPE:
        {
            const btCompoundShape* const compound = static_cast<const btCompoundShape*>(shape);
            for (int n = 0; n < compound->getNumChildShapes(); ++n)
                List(compound->getChildShape(n), transform * compound->getChildTransform(n), visit);
            break;
        }
        // Other shape types emit nothing.
        default:
            break;
        }
    }

    // Grows `box` by the shape under `transform` and returns true only if this call made the first
    // box, that is `any` went from false to true; an empty compound leaves both untouched and
    // returns false.
    bool BulletGeometry::Bounds(const btCollisionShape* shape, const btTransform& transform, AABB& box, bool& any)
    {
        const bool before = any;
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE)
        {
            const btCompoundShape* const compound = static_cast<const btCompoundShape*>(shape);
            for (int n = 0; n < compound->getNumChildShapes(); ++n)
                Bounds(compound->getChildShape(n), transform * compound->getChildTransform(n), box, any);
        }
        else if (shape->isConvex())
        {
            AABB one;
            ConvexBounds(static_cast<const btConvexShape*>(shape), transform, one);
            Merge(one, box, any);
        }
        else if (shape->isConcave() && shape->getShapeType() != EMPTY_SHAPE_PROXYTYPE)
        {
            btVector3 low, high;
            shape->getAabb(transform, low, high);
            Merge(AABB(BulletConvert::Vector(low), BulletConvert::Vector(high)), box, any);
        }
        // A call that merely grows an existing box returns false.
        return any && !before;
    }

    // Unwraps a compound with exactly one child, returning that child and its rotation in `turn`;
    // the child's offset is dropped, and any other shape comes back as is with `turn` the
    // identity.
    const btCollisionShape* BulletGeometry::Part(const btCollisionShape* shape, btMatrix3x3& turn)
    {
        turn.setIdentity();
        if (!shape->isCompound() || static_cast<const btCompoundShape*>(shape)->getNumChildShapes() != 1) return shape;
        const btCompoundShape* const compound = static_cast<const btCompoundShape*>(shape);
        turn = compound->getChildTransform(0).getBasis();
        return compound->getChildShape(0);
    }

    // Half the smallest side of a convex shape's exact local box, so half extents (1, 0.2, 0.5)
    // give 0.2.
    float BulletGeometry::Thinnest(const btCollisionShape* shape)
    {
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE)
        {
            const btCompoundShape* const compound = static_cast<const btCompoundShape*>(shape);
            float thinnest = -1;
            for (int n = 0; n < compound->getNumChildShapes(); ++n)
            {
                const float part = Thinnest(compound->getChildShape(n));
                // The smallest convex child wins; children giving −1 are skipped, each measured in
                // its own frame without its child transform.
                if (part >= 0 && (thinnest < 0 || part < thinnest)) thinnest = part;
            }
            return thinnest;
        }
        // −1 means no convex extent to measure.
        if (!shape->isConvex()) return -1;
        AABB box;
        ConvexBounds(static_cast<const btConvexShape*>(shape), btTransform::getIdentity(), box);
        const Vec3 size = box.max - box.min;
        return std::min(size.x, std::min(size.y, size.z)) / 2;
    }

    // Volume of a single shape in its own frame, with `centroid` set to its centre of volume; only
    // a hull moves it from the origin.
    float BulletGeometry::Volume(const btCollisionShape* shape, Vec3& centroid)
    {
        centroid = Vec3();
        switch (shape->getShapeType())
        {
        case BOX_SHAPE_PROXYTYPE:
        {
            const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            // Half extents include the margin, matching the listed box.
            return 8 * half.x() * half.y() * half.z();
        }
        case SPHERE_SHAPE_PROXYTYPE:
        {
            const float radius = static_cast<const btSphereShape*>(shape)->getRadius();
            return 4.0f / 3.0f * Pi * radius * radius * radius;
        }
        case CYLINDER_SHAPE_PROXYTYPE:
        {
            const btCylinderShape* const cylinder = static_cast<const btCylinderShape*>(shape);
            const int up = cylinder->getUpAxis();
            const btVector3 half = cylinder->getHalfExtentsWithMargin();
            const float radius = half[(up + 1) % 3];
            return Pi * radius * radius * 2 * half[up];
        }
        case CONE_SHAPE_PROXYTYPE:
        {
            // Turned about its own middle, as Bullet builds it.
            const btConeShape* const cone = static_cast<const btConeShape*>(shape);
            return Pi * cone->getRadius() * cone->getRadius() * cone->getHeight() / 3;
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE:
            return HullVolume(static_cast<const btConvexHullShape*>(shape), centroid);
        // Compounds, meshes and other shapes report no volume.
        default:
            return 0;
        }
    }

    // The corners of a mesh triangle in world space, or false for shapes TriangleCorners rejects.
    bool BulletGeometry::Triangle(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info,
                                  btVector3* corners)
    {
        if (!TriangleCorners(object, info, corners)) return false;
        for (int n = 0; n < 3; ++n) corners[n] = object->getWorldTransform() * corners[n];
        return true;
    }

    // The triangle's unit normal, flipped to the side of `normal`; a triangle with too little area
    // returns `normal` unchanged.
    btVector3 BulletGeometry::FaceNormal(const btVector3* corners, const btVector3& normal)
    {
        btVector3 face = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
        if (face.length2() < SIMD_EPSILON) return normal;
        face.normalize();
        return face.dot(normal) < 0 ? -face : face;
    }

    // As above but read from the mesh triangle named by `info`; for other shapes, or a triangle
    // with too little area, it returns `normal`.
    btVector3 BulletGeometry::FaceNormal(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info,
                                         const btVector3& normal)
    {
        btVector3 face;
        if (!TriangleNormal(object, info, face)) return normal;
        return face.dot(normal) < 0 ? -face : face;
    }
}
