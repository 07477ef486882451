#include "Physics/Bullet/BulletEdges.h"

#include <BulletCollision/BroadphaseCollision/btQuantizedBvh.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btManifoldPoint.h>

#include <initializer_list>

#include "Physics/Bullet/BulletPlanes.h"

namespace Veltrane
{
    namespace
    {
        // Farther out than this no length Bullet measures on a triangle reaches its largest.
        const btScalar Far = btScalar(1e17f);

        bool Near(const btVector3& point)
        {
            return btFabs(point.x()) < Far && btFabs(point.y()) < Far && btFabs(point.z()) < Far;
        }

        // The map of the edges of the mesh the triangle is part of (see
        // BulletShape::PrepareEdges), scaled or not; null where it has none.
        const btTriangleInfoMap* EdgesOf(const btCollisionObjectWrapper* triangle)
        {
            if (triangle->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE) return nullptr;
            const btCollisionShape* mesh = triangle->getCollisionObject()->getCollisionShape();
            if (mesh->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE)
                mesh = static_cast<const btScaledBvhTriangleMeshShape*>(mesh)->getChildShape();
            if (mesh->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return nullptr;
            return static_cast<const btBvhTriangleMeshShape*>(mesh)->getTriangleInfoMap();
        }

        // The angles of the folds at the triangle's edges, as Bullet's map keeps them.
        const btTriangleInfo* InfoOf(const btTriangleInfoMap* edges, const int part, const int index)
        {
            return edges ? edges->find((part << (31 - MAX_NUM_PARTS_IN_BITS)) | index) : nullptr;
        }

        // Whether another triangle of the mesh goes on from the edge of that fold: Bullet has
        // measured it. A mesh's rim has none beyond it, and nor has a floor's edge along a
        // pit's rim where the pit's walls are narrower than the floor's triangle and meet it
        // only in part.
        bool Joined(const btScalar angle, const btTriangleInfoMap& edges)
        {
            return btFabs(angle) < edges.m_maxEdgeAngleThreshold;
        }

        // Whether Bullet's turn gives the triangle's normal wherever a contact lies on it:
        // every edge it may meet joins a triangle in the same plane, and it meets one.
        bool Flat(const btCollisionObjectWrapper* triangle, const int part, const int index, const int flags)
        {
            const btCollisionShape* const mesh = triangle->getCollisionObject()->getCollisionShape();
            if (mesh->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE || !(flags & BT_TRIANGLE_CONCAVE_DOUBLE_SIDED))
                return false;
            const btTriangleInfoMap* const edges = EdgesOf(triangle);
            // Bullet meets an edge only nearer than this, and its nearest so far starts here.
            if (!edges || edges->m_edgeDistanceThreshold < BT_LARGE_FLOAT) return false;
            const btTriangleInfo* const info = InfoOf(edges, part, index);
            if (!info) return false;
            bool met = false;
            for (const btScalar angle : {info->m_edgeV0V1Angle, info->m_edgeV1V2Angle, info->m_edgeV2V0Angle})
            {
                if (!Joined(angle, *edges)) continue;
                if (angle != btScalar(0)) return false;
                met = true;
            }
            const btVector3* const corners = static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
            return met && Near(corners[0]) && Near(corners[1]) && Near(corners[2]);
        }

        // Whether the point, in the mesh's space, lies nearer an edge of the triangle that no
        // other triangle goes on from than any edge that one does: there the mesh ends, as a
        // box's face ends at its rim, and a contact there may push the body any way off it.
        bool AtRim(const btCollisionObjectWrapper* triangle, const btTriangleInfoMap& edges, const btTriangleInfo& info,
                   const btVector3& point)
        {
            const btVector3* const corners = static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
            const btScalar angles[3] = {info.m_edgeV0V1Angle, info.m_edgeV1V2Angle, info.m_edgeV2V0Angle};
            btScalar rim = BT_LARGE_FLOAT, joined = BT_LARGE_FLOAT;
            for (int n = 0; n < 3; ++n)
            {
                const btVector3& from = corners[n];
                const btVector3 along = corners[(n + 1) % 3] - from;
                const btScalar length2 = along.length2();
                const btScalar t = length2 > SIMD_EPSILON ? btClamped(along.dot(point - from) / length2, btScalar(0), btScalar(1)) : 0;
                btScalar& nearest = Joined(angles[n], edges) ? joined : rim;
                nearest = btMin(nearest, (from + along * t).distance2(point));
            }
            return rim < joined;
        }

        // How near a contact's normal must lie to the face's for the contact to be the face's own.
        const btScalar Along = btScalar(0.9999);

        bool AlongFace(const btVector3& face, const btTransform& place, const btVector3& normal)
        {
            return btFabs(face.dot(place.getBasis().transpose() * normal)) > Along;
        }

        // Bullet's turn, but for a contact straight off the face that it turns off it. Every
        // turn of Bullet's that is right leaves such a contact along the face: within the
        // edges' cone where the faces fold outwards, the face's own where they fold inwards.
        // Where they fold inwards at a right angle or sharper, a floor meeting a wall or an
        // overhang, the contact lies on the neighbour's plane or behind it, and Bullet tells
        // the fold from an outward one by the sign of a zero: it turned the contacts of crates
        // resting on a room's floor onto the wall's, metres from it, and they fell through.
        void Turn(btManifoldPoint& point, const btCollisionObjectWrapper* triangle, const btCollisionObjectWrapper* body,
                  const int part, const int index, const int flags, const btVector3& face)
        {
            const btTransform& place = triangle->getWorldTransform();
            const bool along = AlongFace(face, place, point.m_normalWorldOnB);
            const btVector3 normal = point.m_normalWorldOnB, on = point.m_positionWorldOnB, local = point.m_localPointB;
            btAdjustInternalEdgeContacts(point, triangle, body, part, index, flags);
            if (!along || AlongFace(face, place, point.m_normalWorldOnB)) return;
            point.m_normalWorldOnB = normal;
            point.m_positionWorldOnB = on;
            point.m_localPointB = local;
        }

        // The contact given the face's normal, its point on the face moved to lie along it
        // from the body's point, as Bullet moves it.
        void Face(btManifoldPoint& point, const btVector3& normal, const btTransform& place)
        {
            point.m_normalWorldOnB = normal;
            point.m_positionWorldOnB = point.m_positionWorldOnA - point.m_normalWorldOnB * point.m_distance1;
            point.m_localPointB = place.invXform(point.m_positionWorldOnB);
        }

        thread_local BulletEdges::Meeting* meeting = nullptr;
    }

    BulletEdges::Meeting::Meeting() : outer(meeting) { meeting = this; }

    BulletEdges::Meeting::~Meeting() { meeting = outer; }

    void BulletEdges::Adjust(btManifoldPoint& point, const btCollisionObjectWrapper* triangle,
                             const btCollisionObjectWrapper* body, const int part, const int index, const int flags)
    {
        // The triangle's face, and its edges that the mesh ends at, looked up once a meeting.
        Meeting* const open = meeting;
        bool flat = false;
        btVector3 normal(0, 0, 0);
        const btTriangleInfoMap* edges = nullptr;
        const btTriangleInfo* rimmed = nullptr;
        if (open && open->triangle == triangle && open->part == part && open->index == index && open->flags == flags)
        {
            flat = open->flat;
            normal = open->normal;
            edges = open->edges;
            rimmed = open->rimmed;
        }
        else
        {
            flat = Flat(triangle, part, index, flags);
            static_cast<const btTriangleShape*>(triangle->getCollisionShape())->calcNormal(normal);
            edges = EdgesOf(triangle);
            const btTriangleInfo* const info = InfoOf(edges, part, index);
            if (info && !(Joined(info->m_edgeV0V1Angle, *edges) && Joined(info->m_edgeV1V2Angle, *edges) &&
                          Joined(info->m_edgeV2V0Angle, *edges)))
                rimmed = info;
            if (open)
            {
                open->triangle = triangle;
                open->part = part;
                open->index = index;
                open->flags = flags;
                open->flat = flat;
                open->normal = normal;
                open->edges = edges;
                open->rimmed = rimmed;
            }
        }
        const btTransform& place = triangle->getWorldTransform();
        const btVector3 met = point.m_normalWorldOnB, on = point.m_positionWorldOnB, local = point.m_localPointB;
        // At the mesh's rim the way off the triangle that Bullet's search found stands, as at
        // a box's rim: there is no face beyond to turn it to. A crate of 0.5 m dropped into a
        // pit of its own width, whose floor's triangles run on past the walls' top edges,
        // met the floor's edge with its sides, and the contact, turned onto the floor's face,
        // held it up 0.3 m into the pit, or tilted on the rim.
        const bool rim = rimmed && !AlongFace(normal, place, met) && AtRim(triangle, *edges, *rimmed, local);
        if (!rim && (!flat || !Near(point.m_localPointB)))
        {
            Turn(point, triangle, body, part, index, flags, normal);
        }
        else if (!rim)
        {
            // Bullet's own steps where it meets a join in one plane, to the last bit.
            btVector3 local = place.getBasis().transpose() * point.m_normalWorldOnB;
            local.normalize();
            if (normal.dot(local) < 0) normal *= -1;
            Face(point, place.getBasis() * normal, place);
        }
        // Bullet turns a contact onto the face on the side its normal leans to, and a
        // contact at an edge, its normal along the face, may lean either way: one leaning
        // below a floor that a body lies on turns down, and pulls the body through it. It
        // goes to the side the body is held on. So does one at the fold of two planes the
        // body is held on, a wall and the floor it rises from, that Bullet turns into the
        // other (see BulletPlanes::Foot): a plank sunk by a crate into the foot of a pit's
        // wall was pushed by the wall down into the floor and by the floor into the wall.
        const bool foot = BulletPlanes::Foot(triangle, body, point.m_normalWorldOnB);
        const btVector3 side = BulletPlanes::Held(triangle, body);
        if (side.dot(point.m_normalWorldOnB) < -Along || (foot && !side.isZero())) Face(point, side, place);
        // A triangle hanging under a face the body is held on, the side of a table under
        // the top the body lies on, meets the body only at that face's rim, where the faces'
        // own normals bound the contact's, and none pushes the body back across the
        // triangle towards its middle. Bullet turns a contact there onto the triangle's face
        // by the side its normal leans to, and a cone that had slid to the rim of a closed
        // table of triangles was pushed back into the table and stopped: such a contact
        // keeps Bullet's own normal, but for its part back across.
        btVector3 out = place.getBasis() * normal;
        if (out.dot(body->getWorldTransform().getOrigin() - on) > 0) out = -out;
        if (point.m_normalWorldOnB.dot(out) < 0 && BulletPlanes::Hangs(triangle))
        {
            const btVector3 kept = met - out * (btMin(met.dot(out), btScalar(0)) / out.length2());
            if (kept.length2() > SIMD_EPSILON)
            {
                point.m_normalWorldOnB = kept.normalized();
                point.m_positionWorldOnB = on;
                point.m_localPointB = local;
            }
        }
    }
}
