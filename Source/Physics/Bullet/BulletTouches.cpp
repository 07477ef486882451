#include "Physics/Bullet/BulletTouches.h"

#include <BulletCollision/BroadphaseCollision/btQuantizedBvh.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btPolyhedralConvexShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "Physics/Bullet/BulletFaces.h"
#include "Physics/Bullet/BulletPlanes.h"

namespace Veltrane
{
    namespace
    {
        // How near a point must be to a triangle's edge, or to a corner of a body, to lie on it.
        const btScalar Seam = 0.001f;

        // How far off a face a point of it may lie.
        const btScalar OnFace = 0.001f;

        // How deep a point on a seam may lie and still be left to the triangles on either
        // side: a face lying on the floor across a seam lies no deeper, and where a body has
        // sunk deeper at the seam, a crate's corner pressed into a grid's crossing, the
        // points there are what holds it up.
        const btScalar Sunk = 0.01f;

        // The corners and faces of a collision as Bullet's search for the way apart (SAT)
        // meets it: a polyhedron's own, or with `standin`, a cylinder's or hull's stand-in's
        // (see BulletShape).
        const btConvexPolyhedron* PolyhedronOf(const btCollisionShape* shape, const bool standin)
        {
            if (standin && shape->getUserPointer()) shape = static_cast<const btCollisionShape*>(shape->getUserPointer());
            if (!shape->isPolyhedral()) return nullptr;
            return static_cast<const btPolyhedralConvexShape*>(shape)->getConvexPolyhedron();
        }

        const btVector3* Corners(const btCollisionObjectWrapper* triangle)
        {
            return static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
        }

        bool IsTriangle(const btCollisionObjectWrapper* wrapper)
        {
            return wrapper->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE;
        }

        // Whether the point lies on the collision as met, within reach: inside a triangle's
        // edges, or inside a polyhedron's faces.
        bool Reaches(const btCollisionObjectWrapper* wrapper, const btVector3& point, const btScalar reach)
        {
            const btVector3 local = wrapper->getWorldTransform().invXform(point);
            if (IsTriangle(wrapper))
            {
                const btVector3* const corners = Corners(wrapper);
                const btVector3 normal = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
                for (int n = 0; n < 3; ++n)
                {
                    const btVector3 inward = normal.cross(corners[(n + 1) % 3] - corners[n]);
                    if ((local - corners[n]).dot(inward) < -reach * inward.length()) return false;
                }
                return true;
            }
            const btConvexPolyhedron* const polyhedron = PolyhedronOf(wrapper->getCollisionShape(), false);
            for (int n = 0; polyhedron && n < polyhedron->m_faces.size(); ++n)
            {
                const btScalar* const plane = polyhedron->m_faces[n].m_plane;
                if (btVector3(plane[0], plane[1], plane[2]).dot(local) + plane[3] > reach) return false;
            }
            return true;
        }

        // Whether a contact of a body's face with a mesh triangle lies where the triangle's
        // edge crosses the face and the next triangle goes on flat beyond it. Bullet clips
        // the face to each triangle in turn and takes the corners of what is left; those on
        // the seam lie inside the face, and as each new point pushes out one of four, they
        // push out the face's own corners one triangle after the other: a crate lying
        // across two triangles of a floor rests on three corners and a point on the seam,
        // tilted towards the corner it lacks, and a column on it leans and falls. A corner
        // of the body that lies on the seam is a contact as any: a crate set down with an edge
        // along a seam stands on its corners there. Bullet measures a clipped point's depth
        // along the body's face while the contact's normal is the way apart, so a sunk
        // corner's point may lie off the corner by up to the depth.
        bool OnSeam(const btCollisionObjectWrapper* body, const btCollisionObjectWrapper* triangle,
                    const btVector3& onbody, const btVector3& ontriangle, const btScalar depth)
        {
            if (depth < -Sunk) return false;
            const btCollisionObjectWrapper* const mesh = triangle->m_parent;
            if (!mesh || mesh->getCollisionShape()->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return false;
            const btTriangleInfoMap* const edges =
                static_cast<const btBvhTriangleMeshShape*>(mesh->getCollisionShape())->getTriangleInfoMap();
            const btConvexPolyhedron* const polyhedron = PolyhedronOf(body->getCollisionShape(), true);
            if (!edges || !polyhedron) return false;
            // Bullet's key of a mesh's triangle in the map of the angles at its edges.
            const btTriangleInfo* const info =
                edges->find((triangle->m_partId << (31 - MAX_NUM_PARTS_IN_BITS)) | triangle->m_index);
            if (!info) return false;
            const btScalar angles[3] = {info->m_edgeV0V1Angle, info->m_edgeV1V2Angle, info->m_edgeV2V0Angle};
            const btVector3* const corners = Corners(triangle);
            const btVector3 local = triangle->getWorldTransform().invXform(ontriangle);
            bool seam = false;
            for (int n = 0; n < 3 && !seam; ++n)
            {
                if (btFabs(angles[n]) > edges->m_planarEpsilon) continue;
                const btVector3 edge = corners[(n + 1) % 3] - corners[n];
                seam = edge.cross(local - corners[n]).length2() <= Seam * Seam * edge.length2();
            }
            if (!seam) return false;
            const btVector3 corner = body->getWorldTransform().invXform(onbody);
            const btScalar near = Seam + btFabs(depth);
            // A cylinder's side meets a face along its lowest line, whose ends on the rims of
            // its ends are its corners there: a cart's wheel whose end lay along the seam
            // between two rows of a grid lost its point there at every step, and Bullet's
            // point of steps before, rolled round behind the wheel's axle, drove the wheel on
            // and the cart ran on faster and faster, or backwards.
            if (body->getCollisionShape()->getShapeType() == CYLINDER_SHAPE_PROXYTYPE)
            {
                const btCylinderShape* const cylinder = static_cast<const btCylinderShape*>(body->getCollisionShape());
                const int up = cylinder->getUpAxis();
                if (btFabs(corner[up]) >= cylinder->getHalfExtentsWithMargin()[up] - near) return false;
            }
            for (int n = 0; n < polyhedron->m_vertices.size(); ++n)
                if ((polyhedron->m_vertices[n] - corner).length2() <= near * near) return false;
            return true;
        }

        // How near a contact's normal must lie to a face's to push through it: within 45 degrees.
        const btScalar Across = btScalar(0.7071f);

        // Whether the point lies in the triangle, or no farther outside its edges than
        // `reach`, all seen along the normal.
        bool Within(const btVector3& normal, const btVector3& point, const btVector3& a, const btVector3& b,
                    const btVector3& c, const btScalar reach)
        {
            const btVector3 corners[3] = {a, b, c};
            int inside = 0, outside = 0;
            for (int n = 0; n < 3; ++n)
            {
                const btVector3 edge = corners[(n + 1) % 3] - corners[n];
                const btScalar length = edge.length();
                if (!(length > SIMD_EPSILON)) return false;
                const btScalar side = normal.dot(edge.cross(point - corners[n])) / length;
                inside += side >= -reach;
                outside += side <= reach;
            }
            return inside == 3 || outside == 3;
        }

        // Whether point `one` of the five lies among the other four, seen along the normal:
        // within a triangle of three of them.
        bool Amid(const btVector3& normal, const btVector3 (&points)[MANIFOLD_CACHE_SIZE + 1], const int one,
                  const btScalar reach)
        {
            int others[MANIFOLD_CACHE_SIZE];
            for (int n = 0, k = 0; n <= MANIFOLD_CACHE_SIZE; ++n)
                if (n != one) others[k++] = n;
            for (int left = 0; left < MANIFOLD_CACHE_SIZE; ++left)
            {
                int three[3];
                for (int n = 0, k = 0; n < MANIFOLD_CACHE_SIZE; ++n)
                    if (n != left) three[k++] = others[n];
                if (Within(normal, points[one], points[three[0]], points[three[1]], points[three[2]], reach)) return true;
            }
            return false;
        }
    }

    void BulletTouches::addContactPoint(const btVector3& normal, const btVector3& point, const btScalar depth)
    {
        btPersistentManifold* const bound = m_manifoldPtr;
        const btCollisionObjectWrapper* const first = First();
        const btCollisionObjectWrapper* const other = Second();
        const bool second = IsTriangle(other);
        const btCollisionObjectWrapper* const triangle = second ? other : IsTriangle(first) ? first : nullptr;
        m_manifoldPtr = BulletPlanes::Manifold(bound, triangle, second ? first : other, normal,
                                               second ? point + normal * depth : point, depth);
        // What holds the body up: a mesh's triangle, or a static body's box.
        const btCollisionObjectWrapper* const ground = triangle ? triangle : Ground(first, other);
        const btCollisionObjectWrapper* const body = ground == first ? other : first;
        // Towards the body, as the side it is held on.
        const btScalar towards = ground == other ? 1 : -1;
        // A contact at a wall's foot pushing the body down into its floor is the wall's own.
        const bool foot = triangle && BulletPlanes::Foot(triangle, body, normal * towards);
        const btVector3 held = triangle ? BulletPlanes::Held(triangle, body)
                                        : ground ? Pressed(ground, normal * towards) : btVector3(0, 0, 0);
        if ((foot || held.dot(normal) * towards < -Across) && !held.isZero() && body->getCollisionShape()->isConvex())
        {
            // The body's point deepest past the face, pushed back out to the held side.
            const btTransform& place = body->getWorldTransform();
            const btVector3 deepest =
                place * static_cast<const btConvexShape*>(body->getCollisionShape())->localGetSupportingVertex(-held * place.getBasis());
            const btScalar under = held.dot(deepest - Surface(ground, held));
            if (ground == other)
                Keep(held, deepest - held * under, under);
            else
                Keep(-held, deepest, under);
        }
        else
        {
            Keep(normal, point, depth);
        }
        m_manifoldPtr = bound;
    }

    const btCollisionObjectWrapper* BulletTouches::Ground(const btCollisionObjectWrapper* first,
                                                          const btCollisionObjectWrapper* second)
    {
        for (const btCollisionObjectWrapper* const ground : {second, first})
        {
            const btCollisionObjectWrapper* const body = ground == first ? second : first;
            if (ground->getCollisionObject()->isStaticOrKinematicObject() &&
                ground->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
                !body->getCollisionObject()->isStaticOrKinematicObject())
                return ground;
        }
        return nullptr;
    }

    btVector3 BulletTouches::Pressed(const btCollisionObjectWrapper* ground, const btVector3& way) const
    {
        const btPersistentManifold& manifold = *m_manifoldPtr;
        const bool groundfirst = manifold.getBody0() == ground->getCollisionObject();
        // The part of a compound the contact is with, as the manifold's points name theirs.
        const int part = ground == m_body0Wrap ? m_partId0 : m_partId1;
        const int index = ground == m_body0Wrap ? m_index0 : m_index1;
        for (int n = 0; n < manifold.getNumContacts(); ++n)
        {
            const btManifoldPoint& held = manifold.getContactPoint(n);
            if ((groundfirst ? held.m_partId0 : held.m_partId1) != part ||
                (groundfirst ? held.m_index0 : held.m_index1) != index)
                continue;
            const btVector3 side = groundfirst ? -held.m_normalWorldOnB : held.m_normalWorldOnB;
            if (side.dot(way) >= -Across * way.length()) continue;
            // Only a point on the face it pushes out of: Bullet's search now and then gives a
            // stray point among a step's, and one pushing a cone resting on a box down, on the
            // box's top, would have the cone held under the box.
            const btVector3 on = groundfirst ? held.getPositionWorldOnA() : held.getPositionWorldOnB();
            if (btFabs(side.dot(on - Surface(ground, side))) <= OnFace) return side;
        }
        return btVector3(0, 0, 0);
    }

    btVector3 BulletTouches::Surface(const btCollisionObjectWrapper* ground, const btVector3& way)
    {
        const btTransform& place = ground->getWorldTransform();
        if (IsTriangle(ground)) return place * Corners(ground)[0];
        return place *
               static_cast<const btConvexShape*>(ground->getCollisionShape())->localGetSupportingVertex(way * place.getBasis());
    }

    void BulletTouches::Keep(const btVector3& normal, const btVector3& point, const btScalar depth)
    {
        const btScalar reach = m_manifoldPtr->getContactBreakingThreshold();
        const btCollisionObjectWrapper* const first = First();
        const btCollisionObjectWrapper* const second = Second();
        if (!Touches(first, second, normal, point, depth, reach)) return;
        const btVector3 onfirst = point + normal * depth;
        if (IsTriangle(second) && OnSeam(first, second, onfirst, point, depth)) return;
        if (IsTriangle(first) && OnSeam(second, first, point, onfirst, depth)) return;
        if (BulletFaces::Settles(m_body0Wrap->getCollisionShape()->getShapeType()) ||
            BulletFaces::Settles(m_body1Wrap->getCollisionShape()->getShapeType()))
            MakeRoom(normal, point, depth);
        else if ((IsTriangle(m_body0Wrap) || IsTriangle(m_body1Wrap)) && !Widens(normal, point, depth))
            return;
        btManifoldResult::addContactPoint(normal, point, depth);
    }

    const btCollisionObjectWrapper* BulletTouches::First() const
    {
        return m_manifoldPtr->getBody0() == m_body0Wrap->getCollisionObject() ? m_body0Wrap : m_body1Wrap;
    }

    const btCollisionObjectWrapper* BulletTouches::Second() const { return First() == m_body0Wrap ? m_body1Wrap : m_body0Wrap; }

    bool BulletTouches::Fresh(const btVector3& normal, const btVector3& point, const btScalar depth) const
    {
        const btPersistentManifold& manifold = *m_manifoldPtr;
        if (manifold.getNumContacts() < MANIFOLD_CACHE_SIZE) return false;
        btManifoldPoint probe;
        probe.m_localPointA = manifold.getBody0()->getWorldTransform().invXform(point + normal * depth);
        return manifold.getCacheEntry(probe) < 0;
    }

    // As the bodies stand now: Bullet refreshes its points after the search.
    btScalar BulletTouches::Gap(const btManifoldPoint& held) const
    {
        const btTransform& first = m_manifoldPtr->getBody0()->getWorldTransform();
        const btTransform& second = m_manifoldPtr->getBody1()->getWorldTransform();
        return (first * held.m_localPointA - second * held.m_localPointB).dot(held.m_normalWorldOnB);
    }

    bool BulletTouches::Widens(const btVector3& normal, const btVector3& point, const btScalar depth)
    {
        btPersistentManifold& manifold = *m_manifoldPtr;
        if (!Fresh(normal, point, depth)) return true;
        const btScalar reach = manifold.getContactBreakingThreshold();
        const btTransform& second = manifold.getBody1()->getWorldTransform();
        // The four held and the new point; the deepest held, which Bullet never pushes out
        // for a point less deep.
        btVector3 points[MANIFOLD_CACHE_SIZE + 1];
        int deepest = -1;
        btScalar least = depth;
        for (int n = 0; n < MANIFOLD_CACHE_SIZE; ++n)
        {
            const btManifoldPoint& held = manifold.getContactPoint(n);
            const btScalar gap = Gap(held);
            if (gap > reach) return true;
            points[n] = second * held.m_localPointB;
            if (gap < least)
            {
                least = gap;
                deepest = n;
            }
        }
        points[MANIFOLD_CACHE_SIZE] = point;
        if (deepest >= 0 && Amid(normal, points, MANIFOLD_CACHE_SIZE, reach)) return false;
        for (int n = 0; n < MANIFOLD_CACHE_SIZE; ++n)
        {
            if (n == deepest || !Amid(normal, points, n, reach)) continue;
            manifold.removeContactPoint(n);
            return true;
        }
        return true;
    }

    void BulletTouches::MakeRoom(const btVector3& normal, const btVector3& point, const btScalar depth)
    {
        btPersistentManifold& manifold = *m_manifoldPtr;
        if (depth > 0 || !Fresh(normal, point, depth)) return;
        int farthest = -1;
        btScalar apart = 0;
        for (int n = 0; n < manifold.getNumContacts(); ++n)
        {
            const btScalar distance = Gap(manifold.getContactPoint(n));
            if (distance <= apart) continue;
            apart = distance;
            farthest = n;
        }
        if (farthest >= 0) manifold.removeContactPoint(farthest);
    }

    bool BulletTouches::Touches(const btCollisionObjectWrapper* first, const btCollisionObjectWrapper* second,
                                const btVector3& normal, const btVector3& point, const btScalar depth,
                                const btScalar reach)
    {
        // A body sunk into the other is met off its face by up to the depth: Bullet clips a
        // triangle against a tilted box's face and measures each point's depth along that
        // face, while the normal is the way apart, and the points of a sinking crate's
        // corners would be thrown away one by one until nothing held it up.
        const btScalar within = reach + btFabs(depth);
        return Reaches(second, point, within) && Reaches(first, point + normal * depth, within);
    }
}
