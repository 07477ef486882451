#include "Physics/Bullet/BulletPlanes.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/BroadphaseCollision/btQuantizedBvh.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "Physics/Bullet/BulletContacts.h"
#include "Physics/Bullet/BulletBody.h"

namespace Veltrane
{
    namespace
    {
        // Triangles whose normals lie nearer than this, either way, may lie in one plane: a
        // floor's fold into a wall is steeper, a hill's folds gentler. A contact's normal as
        // near to a plane's crosses it.
        const btScalar Same = btScalar(0.7071f);
        // For a ball, this near: within a degree, the triangles of a flat floor. A ball
        // touches each face of a hollow at a point of its own, nearly as deep as the next;
        // four of them shared a manifold, which kept another four at every step, and the
        // ball, pushed by each four one way or another, rolled about the hollow for good.
        const btScalar SameForBall = btScalar(0.9999f);

        thread_local BulletPlanes::Meeting* meeting = nullptr;

        // How far outside a triangle's edges a body's point of a contact may lie and still
        // be over it, besides how deep the body has sunk there: Bullet measures a sunk
        // point's depth along the body's face, and the point may lie off it by that much.
        const btScalar Within = btScalar(0.001f);

        // How far the triangles beyond a triangle's edges fold from it, as Bullet's map of a
        // mesh's edges keeps them (see BulletShape::PrepareEdges); where the mesh has none,
        // every edge goes on flat.
        void Folds(const btCollisionObjectWrapper* const triangle, btScalar (&angles)[3])
        {
            angles[0] = angles[1] = angles[2] = 0;
            const btCollisionShape* mesh = triangle->getCollisionObject()->getCollisionShape();
            if (mesh->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE)
                mesh = static_cast<const btScaledBvhTriangleMeshShape*>(mesh)->getChildShape();
            if (mesh->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return;
            const btTriangleInfoMap* const edges = static_cast<const btBvhTriangleMeshShape*>(mesh)->getTriangleInfoMap();
            // Bullet's key of a mesh's triangle in the map.
            const btTriangleInfo* const info =
                edges ? edges->find((triangle->m_partId << (31 - MAX_NUM_PARTS_IN_BITS)) | triangle->m_index) : nullptr;
            if (!info) return;
            angles[0] = info->m_edgeV0V1Angle;
            angles[1] = info->m_edgeV1V2Angle;
            angles[2] = info->m_edgeV2V0Angle;
        }
    }

    // A triangle in the mesh's space, its plane, and the body's middle there; its normal
    // in world space too, and the body.
    struct BulletPlanes::Face
    {
        const btVector3* corners = nullptr;
        btVector3 normal;
        btScalar place = 0;
        btVector3 middle;
        btVector3 world;
        const btCollisionObjectWrapper* body = nullptr;

        // False where the triangle has no area.
        bool Of(const btCollisionObjectWrapper* const triangle, const btCollisionObjectWrapper* const of, Meeting& at)
        {
            corners = static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
            normal = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
            const btScalar length = normal.length();
            if (!(length > SIMD_EPSILON)) return false;
            normal /= length;
            place = normal.dot(corners[0]);
            const btTransform& mesh = triangle->getWorldTransform();
            if (!at.placed) at.middle = mesh.invXform(of->getWorldTransform().getOrigin());
            at.placed = true;
            middle = at.middle;
            world = mesh.getBasis() * normal;
            body = of;
            return true;
        }

        // Whether a point in the mesh's space lies over the triangle, seen along its normal,
        // or no farther outside its edges than `reach`.
        bool Under(const btVector3& point, const btScalar reach) const
        {
            for (int n = 0; n < 3; ++n)
            {
                const btVector3 edge = corners[(n + 1) % 3] - corners[n];
                if (edge.cross(point - corners[n]).dot(normal) < -reach * edge.length()) return false;
            }
            return true;
        }

        // How high the body's middle lies over the face along the way.
        btScalar Over(const btVector3& way) const { return (normal.dot(middle) - place) * (normal.dot(way) < 0 ? -1 : 1); }

        // The side of the face's plane along the way that the body comes to it from: where
        // the sweep last stopped the body at a face in this plane, the one it came from; else
        // the one its middle lies on. A small body falling fast and tumbling onto a floor of
        // long thin triangles, stopped by the sweep a little into the face, was turned past
        // its middle within the step, and the plane, met first with its middle behind it,
        // held it below, and it fell through.
        int Side(const btVector3& way, const btTransform& mesh) const
        {
            const btScalar sign = normal.dot(way) < 0 ? -1 : 1;
            const BulletBody* const owner = static_cast<const BulletBody*>(body->getCollisionObject()->getUserPointer());
            if (owner && btFabs(owner->stopped.dot(world)) >= Same &&
                btFabs(normal.dot(mesh.invXform(owner->stoppedat)) - place) < Within)
                return owner->stopped.dot(world) * sign < 0 ? -1 : 1;
            return (normal.dot(middle) - place) * sign < 0 ? -1 : 1;
        }

        // Whether the body's middle lies before or behind the face the triangle is part of:
        // past none of its edges but those where a triangle beyond goes on as gently as
        // the triangles of one plane fold.
        bool Across(const btCollisionObjectWrapper* const triangle) const
        {
            btScalar angles[3];
            Folds(triangle, angles);
            for (int n = 0; n < 3; ++n)
                if (btFabs(angles[n]) >= SIMD_PI / 4 &&
                    (corners[(n + 1) % 3] - corners[n]).cross(middle - corners[n]).dot(normal) < 0)
                    return false;
            return true;
        }
    };

    namespace
    {
        // Half the body's thickness along the world's direction, where the body is convex;
        // without one, no place parts two planes.
        btScalar Half(const btCollisionObjectWrapper* const body, const btVector3& way)
        {
            const btCollisionShape* const shape = body->getCollisionShape();
            if (!shape->isConvex()) return BT_LARGE_FLOAT;
            const btConvexShape* const convex = static_cast<const btConvexShape*>(shape);
            const btVector3 local = way * body->getWorldTransform().getBasis();
            return local.dot(convex->localGetSupportingVertex(local) - convex->localGetSupportingVertex(-local)) / 2;
        }
    }

    BulletPlanes::~BulletPlanes()
    {
        for (int n = 0; n < own.size(); ++n) dispatcher->releaseManifold(own[n].manifold);
    }

    BulletPlanes::Meeting::Meeting(BulletPlanes& planes, btDispatcher& dispatcher, btPersistentManifold* const shared)
        : outer(meeting), planes(planes)
    {
        planes.dispatcher = &dispatcher;
        planes.shared = shared;
        if (!shared) planes.sharedset = false;
        meeting = this;
    }

    BulletPlanes::Meeting::~Meeting() { meeting = outer; }

    btPersistentManifold* BulletPlanes::Manifold(btPersistentManifold* const bound, const btCollisionObjectWrapper* const triangle,
                                                 const btCollisionObjectWrapper* const body, const btVector3& normal,
                                                 const btVector3& point, const btScalar depth)
    {
        Face face;
        if (!meeting || !triangle || bound != meeting->planes.shared || !face.Of(triangle, body, *meeting)) return bound;
        Plane& plane = meeting->planes.For(face, *meeting);
        if (plane.side == 0 && btFabs(face.world.dot(normal)) >= Same * normal.length() && face.Across(triangle) &&
            face.Under(triangle->getWorldTransform().invXform(point), Within + btMax(-depth, btScalar(0))))
            plane.side = face.Side(plane.normal, triangle->getWorldTransform());
        return plane.manifold;
    }

    btVector3 BulletPlanes::Held(const btCollisionObjectWrapper* const triangle, const btCollisionObjectWrapper* const body)
    {
        Face face;
        if (!meeting || !triangle || !face.Of(triangle, body, *meeting)) return btVector3(0, 0, 0);
        const Plane* const plane = meeting->planes.Found(face, *meeting);
        if (!plane || plane->side == 0) return btVector3(0, 0, 0);
        return face.world * btScalar(plane->normal.dot(face.normal) < 0 ? -plane->side : plane->side);
    }

    bool BulletPlanes::Hangs(const btCollisionObjectWrapper* const triangle)
    {
        if (!meeting || !triangle || triangle->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE) return false;
        const btVector3* const corners = static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
        const btVector3 normal = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
        BulletPlanes& planes = meeting->planes;
        for (int n = 0; n < planes.Count(); ++n)
        {
            const Plane& plane = planes.At(n);
            if (plane.side == 0 || btFabs(plane.normal.dot(normal)) >= Same * normal.length()) continue;
            if (Beside(plane, corners) == Behind) return true;
        }
        return false;
    }

    bool BulletPlanes::Foot(const btCollisionObjectWrapper* const triangle, const btCollisionObjectWrapper* const body,
                            const btVector3& way)
    {
        Face face;
        if (!meeting || !triangle || !face.Of(triangle, body, *meeting)) return false;
        if (btFabs(face.world.dot(way)) >= Same * way.length()) return false;
        BulletPlanes& planes = meeting->planes;
        const btVector3 local = way * triangle->getWorldTransform().getBasis();
        for (int n = 0; n < planes.Count(); ++n)
        {
            const Plane& plane = planes.At(n);
            if (plane.side == 0 || btFabs(plane.normal.dot(face.normal)) >= Same ||
                plane.normal.dot(local) * btScalar(plane.side) > -Same * local.length() ||
                Beside(plane, face.corners) != Standing)
                continue;
            Plane* const own = planes.Found(face, *meeting);
            if (!own) return false;
            if (own->side == 0) own->side = face.Side(own->normal, triangle->getWorldTransform());
            return true;
        }
        return false;
    }

    BulletPlanes::Lying BulletPlanes::Beside(const Plane& plane, const btVector3* const corners)
    {
        bool on = false, behind = true, before = true;
        for (int c = 0; c < 3; ++c)
        {
            const btScalar over = (plane.normal.dot(corners[c]) - plane.place) * btScalar(plane.side);
            on = on || btFabs(over) <= Within;
            behind = behind && over <= Within;
            before = before && over >= -Within;
        }
        return behind ? Behind : before && on ? Standing : Apart;
    }

    // Two faces alike in direction lie in one plane where the body's middle lies as high
    // over both, give or take half the body's thickness across them: a hill's folds differ
    // far less under it, and faces facing each other across it lie its whole thickness apart.
    BulletPlanes::Plane* BulletPlanes::Found(const Face& face, Meeting& at)
    {
        for (int n = 0; n < Count(); ++n)
        {
            Plane& plane = At(n);
            const btScalar same = BulletContacts::Ball(face.body->getCollisionShape()) ? SameForBall : Same;
            if (btFabs(plane.normal.dot(face.normal)) < same) continue;
            if (!(at.across == face.world))
            {
                at.across = face.world;
                at.half = Half(face.body, face.world);
            }
            if (btFabs(plane.normal.dot(face.middle) - plane.place - face.Over(plane.normal)) < at.half) return &plane;
        }
        return nullptr;
    }

    BulletPlanes::Plane& BulletPlanes::For(const Face& face, Meeting& at)
    {
        if (Plane* const found = Found(face, at)) return *found;
        if (!sharedset)
        {
            sharedset = true;
            sharedplane = Plane{face.normal, face.place, 0, shared};
            return sharedplane;
        }
        btPersistentManifold* const made = dispatcher->getNewManifold(shared->getBody0(), shared->getBody1());
        own.push_back(Plane{face.normal, face.place, 0, made});
        return own[own.size() - 1];
    }

    // A plane is let go of once a meeting has left its manifold empty: the body touches it
    // no more. Bullet refreshes the points of a compound's parts before they meet a mesh,
    // and drops those that have slid a few millimetres along the face: a capsule of 50 g
    // under a crate of 450 kg, rocking as it was pressed into a floor of triangles past its
    // middle, lost every point on the floor before the meeting, and the plane, met anew,
    // held it on the side its middle had passed to, below, and it fell through.
    void BulletPlanes::Refresh(btManifoldResult& result)
    {
        if (sharedset && shared->getNumContacts() == 0) sharedset = false;
        btPersistentManifold* const bound = result.getPersistentManifold();
        for (int n = own.size() - 1; n >= 0; --n)
        {
            result.setPersistentManifold(own[n].manifold);
            result.refreshContactPoints();
            if (own[n].manifold->getNumContacts() > 0) continue;
            dispatcher->releaseManifold(own[n].manifold);
            own.removeAtIndex(n);
        }
        result.setPersistentManifold(bound);
    }

    void BulletPlanes::Gather(btAlignedObjectArray<btPersistentManifold*>& manifolds) const
    {
        for (int n = 0; n < own.size(); ++n) manifolds.push_back(own[n].manifold);
    }
}
