#include "Physics/Bullet/BulletPlanes.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace Veltrane
{
    namespace
    {
        // Triangles whose normals lie nearer than this, either way, share a manifold: a
        // floor's fold into a wall is steeper, a hill's folds gentler.
        const btScalar Same = btScalar(0.7071f);

        thread_local BulletPlanes::Meeting* meeting = nullptr;

        bool Alike(const btVector3& a, const btVector3& b) { return btFabs(a.dot(b)) >= Same; }

        // The triangle's normal in world space as its corners wind; false where it has no area.
        bool NormalOf(const btCollisionObjectWrapper* const triangle, btVector3& normal)
        {
            const btVector3* const corners = static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
            normal = triangle->getWorldTransform().getBasis() * (corners[1] - corners[0]).cross(corners[2] - corners[0]);
            const btScalar length = normal.length();
            if (!(length > SIMD_EPSILON)) return false;
            normal /= length;
            return true;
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
        if (!shared || shared->getNumContacts() == 0) planes.sharedset = false;
        meeting = this;
    }

    BulletPlanes::Meeting::~Meeting() { meeting = outer; }

    btPersistentManifold* BulletPlanes::Manifold(btPersistentManifold* const bound, const btCollisionObjectWrapper* const triangle,
                                                 const btCollisionObjectWrapper* const body)
    {
        btVector3 normal;
        if (!meeting || !triangle || bound != meeting->planes.shared || !NormalOf(triangle, normal)) return bound;
        const btVector3& corner = static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1[0];
        const btVector3 towards = body->getWorldTransform().getOrigin() - triangle->getWorldTransform() * corner;
        return meeting->planes.For(normal.dot(towards) < 0 ? -normal : normal);
    }

    btVector3 BulletPlanes::Held(const btCollisionObjectWrapper* const triangle)
    {
        btVector3 normal;
        if (!meeting || !triangle || !NormalOf(triangle, normal)) return btVector3(0, 0, 0);
        const Plane* const plane = meeting->planes.Found(normal);
        if (!plane) return btVector3(0, 0, 0);
        return plane->side.dot(normal) < 0 ? -normal : normal;
    }

    const BulletPlanes::Plane* BulletPlanes::Found(const btVector3& normal) const
    {
        if (sharedset && Alike(sharedplane.side, normal)) return &sharedplane;
        for (int n = 0; n < own.size(); ++n)
            if (Alike(own[n].side, normal)) return &own[n];
        return nullptr;
    }

    btPersistentManifold* BulletPlanes::For(const btVector3& side)
    {
        if (const Plane* const found = Found(side)) return found->manifold;
        if (!sharedset)
        {
            sharedset = true;
            sharedplane = Plane{side, shared};
            return shared;
        }
        btPersistentManifold* const made = dispatcher->getNewManifold(shared->getBody0(), shared->getBody1());
        own.push_back(Plane{side, made});
        return made;
    }

    void BulletPlanes::Refresh(btManifoldResult& result)
    {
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
