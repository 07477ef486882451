#include "Physics/Bullet/BulletEdges.h"

#include <BulletCollision/BroadphaseCollision/btQuantizedBvh.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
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

        // Whether Bullet's turn gives the triangle's normal wherever a contact lies on it:
        // every edge it may meet joins a triangle in the same plane, and it meets one.
        bool Flat(const btCollisionObjectWrapper* triangle, const int part, const int index, const int flags)
        {
            const btCollisionShape* const mesh = triangle->getCollisionObject()->getCollisionShape();
            if (triangle->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE ||
                mesh->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE || !(flags & BT_TRIANGLE_CONCAVE_DOUBLE_SIDED))
                return false;
            const btTriangleInfoMap* const edges = static_cast<const btBvhTriangleMeshShape*>(mesh)->getTriangleInfoMap();
            // Bullet meets an edge only nearer than this, and its nearest so far starts here.
            if (!edges || edges->m_edgeDistanceThreshold < BT_LARGE_FLOAT) return false;
            const btTriangleInfo* const info = edges->find((part << (31 - MAX_NUM_PARTS_IN_BITS)) | index);
            if (!info) return false;
            bool met = false;
            for (const btScalar angle : {info->m_edgeV0V1Angle, info->m_edgeV1V2Angle, info->m_edgeV2V0Angle})
            {
                if (!(btFabs(angle) < edges->m_maxEdgeAngleThreshold)) continue;
                if (angle != btScalar(0)) return false;
                met = true;
            }
            const btVector3* const corners = static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
            return met && Near(corners[0]) && Near(corners[1]) && Near(corners[2]);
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
        // The triangle's face, looked up once a meeting.
        Meeting* const open = meeting;
        bool flat = false;
        btVector3 normal(0, 0, 0);
        if (open && open->triangle == triangle && open->part == part && open->index == index && open->flags == flags)
        {
            flat = open->flat;
            normal = open->normal;
        }
        else
        {
            flat = Flat(triangle, part, index, flags);
            static_cast<const btTriangleShape*>(triangle->getCollisionShape())->calcNormal(normal);
            if (open)
            {
                open->triangle = triangle;
                open->part = part;
                open->index = index;
                open->flags = flags;
                open->flat = flat;
                open->normal = normal;
            }
        }
        const btTransform& place = triangle->getWorldTransform();
        const btVector3 met = point.m_normalWorldOnB, on = point.m_positionWorldOnB, local = point.m_localPointB;
        if (!flat || !Near(point.m_localPointB))
        {
            Turn(point, triangle, body, part, index, flags, normal);
        }
        else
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
