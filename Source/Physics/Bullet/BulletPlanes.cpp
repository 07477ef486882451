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

    btPersistentManifold* BulletPlanes::Manifold(btPersistentManifold* const bound, const btCollisionObjectWrapper* const triangle)
    {
        if (!meeting || !triangle || bound != meeting->planes.shared) return bound;
        const btVector3* const corners = static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
        btVector3 normal = triangle->getWorldTransform().getBasis() * (corners[1] - corners[0]).cross(corners[2] - corners[0]);
        const btScalar length = normal.length();
        if (!(length > SIMD_EPSILON)) return bound;
        return meeting->planes.For(normal / length);
    }

    btPersistentManifold* BulletPlanes::For(const btVector3& normal)
    {
        if (sharedset && Alike(sharednormal, normal)) return shared;
        for (int n = 0; n < own.size(); ++n)
            if (Alike(own[n].normal, normal)) return own[n].manifold;
        if (!sharedset)
        {
            sharedset = true;
            sharednormal = normal;
            return shared;
        }
        btPersistentManifold* const made = dispatcher->getNewManifold(shared->getBody0(), shared->getBody1());
        own.push_back(Plane{normal, made});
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
