#pragma once

#include <BulletCollision/CollisionShapes/btConvexInternalShape.h>

namespace Veltrane
{
    // A sphere under a scale that differs from axis to axis: its semi-axes are the
    // radius times the scale. Bullet's own sphere keeps one radius whatever its scale.
    class BulletEllipsoid : public btConvexInternalAabbCachingShape
    {
    public:
        explicit BulletEllipsoid(const btScalar radius);

        void setLocalScaling(const btVector3& scaling) override;
        btVector3 localGetSupportingVertexWithoutMargin(const btVector3& direction) const override;
        void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* directions, btVector3* supports,
                                                               int count) const override;
        void calculateLocalInertia(btScalar mass, btVector3& inertia) const override;
        const char* getName() const override;

    private:
        const btScalar radius;

        btVector3 SemiAxes() const;
    };
}
