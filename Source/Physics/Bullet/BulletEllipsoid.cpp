#include "Physics/Bullet/BulletEllipsoid.h"

#include <BulletCollision/CollisionShapes/btCollisionMargin.h>

#include <algorithm>

namespace Veltrane
{
    BulletEllipsoid::BulletEllipsoid(const btScalar radius) : radius(radius)
    {
        m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
        setLocalScaling(btVector3(1, 1, 1));
    }

    btVector3 BulletEllipsoid::SemiAxes() const { return getLocalScaling() * radius; }

    void BulletEllipsoid::setLocalScaling(const btVector3& scaling)
    {
        btConvexInternalShape::setLocalScaling(scaling);
        // Bullet meets shapes drawn in by their margins and adds the margins back: drawn
        // in by more than its tightest bend, an ellipsoid would no longer be round.
        const btVector3 semi = SemiAxes();
        const btScalar longest = semi[semi.maxAxis()];
        const btScalar shortest = semi[semi.minAxis()];
        const btScalar bend = longest > 0 ? shortest * shortest / longest : 0;
        setMargin(std::min<btScalar>(CONVEX_DISTANCE_MARGIN, bend));
        recalcLocalAabb();
    }

    // The point whose normal is the direction, drawn in by the margin.
    btVector3 BulletEllipsoid::localGetSupportingVertexWithoutMargin(const btVector3& direction) const
    {
        const btVector3 semi = SemiAxes();
        const btVector3 stretched = direction * semi;
        const btScalar length = stretched.length();
        if (length <= SIMD_EPSILON) return btVector3(0, 0, 0);
        return stretched * semi / length - direction.normalized() * getMargin();
    }

    void BulletEllipsoid::batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* directions,
                                                                           btVector3* supports, const int count) const
    {
        for (int n = 0; n < count; ++n) supports[n] = localGetSupportingVertexWithoutMargin(directions[n]);
    }

    void BulletEllipsoid::calculateLocalInertia(const btScalar mass, btVector3& inertia) const
    {
        const btVector3 square = SemiAxes() * SemiAxes();
        inertia = btVector3(square.y() + square.z(), square.x() + square.z(), square.x() + square.y()) * (mass / 5);
    }

    const char* BulletEllipsoid::getName() const { return "Ellipsoid"; }
}
