#pragma once

#include "Physics/Shape.h"

class btCollisionShape;

namespace Veltrane
{
    // A shape as one Bullet collision. Bullet turns a body about its origin, so an
    // off-centre collision sits in a compound shifted by its volume centre, and the
    // body carries that centre between its matrix and Bullet's.
    class BulletShape : public Shape
    {
    public:
        enum Primitive
        {
            NoPrimitive,
            BoxPrimitive,
            CylinderPrimitive,
            ConePrimitive,
            SpherePrimitive
        };

        Primitive primitive = NoPrimitive;
        // Owned; shared by the unscaled bodies that carry the shape.
        btCollisionShape* collision = nullptr;
        // Where Bullet turns the shape, in the shape's space.
        Vec3 centre;

        ~BulletShape() override;

        bool Reload(const int flags) override;
        void Reset() override;
        Asset* Copy() override;

        // Makes the collision of a primitive from the stored offset and size.
        void BuildPrimitive(const Primitive kind);
        // A collision of the caller's own with the scale baked in.
        btCollisionShape* MakeScaledCollision(const Vec3& scale);
        // Deletes a collision with the children of a compound.
        static void Destroy(btCollisionShape* collision);

    private:
        btCollisionShape* MakeCollision();
        void DestroyCollision();
    };
}
