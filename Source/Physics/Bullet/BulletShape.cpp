#include "Physics/Bullet/BulletShape.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include "Math/Mat4.h"
#include "Physics/Bullet/BulletConvert.h"

namespace Veltrane
{
    namespace
    {
        // Bullet's own axis for a bare shape; the x-axis forms stand under the
        // offset's extra quarter roll.
        btCollisionShape* Bare(const BulletShape::Primitive kind, const Vec3& size, const bool standing)
        {
            const float radius = size.x / 2;
            switch (kind)
            {
            case BulletShape::BoxPrimitive:
                return new btBoxShape(btVector3(size.x / 2, size.y / 2, size.z / 2));
            case BulletShape::CylinderPrimitive:
                if (standing) return new btCylinderShape(btVector3(radius, size.y / 2, radius));
                return new btCylinderShapeX(btVector3(size.y / 2, radius, radius));
            case BulletShape::ConePrimitive:
                if (standing) return new btConeShape(radius, size.y);
                return new btConeShapeX(radius, size.y);
            default:
                return new btSphereShape(radius);
            }
        }

        bool Turned(const BulletShape::Primitive kind)
        {
            return kind == BulletShape::CylinderPrimitive || kind == BulletShape::ConePrimitive;
        }
    }

    BulletShape::~BulletShape() { DestroyCollision(); }

    // Shape files come with their reader.
    bool BulletShape::Reload(const int) { return false; }

    void BulletShape::Reset()
    {
        DestroyCollision();
        Shape::Reset();
    }

    Asset* BulletShape::Copy()
    {
        BulletShape* const copy = new BulletShape;
        copy->driver = driver;
        copy->type = type;
        copy->position = position;
        copy->rotation = rotation;
        copy->size = size;
        if (primitive != NoPrimitive) copy->BuildPrimitive(primitive);
        return copy;
    }

    void BulletShape::BuildPrimitive(const Primitive kind)
    {
        DestroyCollision();
        primitive = kind;
        centre = position;
        collision = MakeCollision();
        btVector3 low, high;
        collision->getAabb(btTransform::getIdentity(), low, high);
        aabb.min = BulletConvert::Vector(low) + centre;
        aabb.max = BulletConvert::Vector(high) + centre;
        aabb.Update();
    }

    btCollisionShape* BulletShape::MakeCollision()
    {
        if (primitive == NoPrimitive) return nullptr;
        const bool offset = rotation != Vec3() || position != Vec3();
        btCollisionShape* const bare = Bare(primitive, size, !offset);
        if (!offset) return bare;
        Mat4 turn;
        turn.MakeRotation(rotation);
        if (Turned(primitive))
        {
            Mat4 roll;
            roll.MakeRotation(0, 0, 90);
            turn = turn * roll;
        }
        btCompoundShape* const compound = new btCompoundShape(false, 1);
        compound->addChildShape(BulletConvert::Transform(turn), bare);
        return compound;
    }

    btCollisionShape* BulletShape::MakeScaledCollision(const Vec3& scale)
    {
        btCollisionShape* const copy = MakeCollision();
        if (copy) copy->setLocalScaling(BulletConvert::Vector(scale));
        return copy;
    }

    void BulletShape::Destroy(btCollisionShape* collision)
    {
        if (btCompoundShape* const compound = dynamic_cast<btCompoundShape*>(collision))
        {
            for (int n = 0; n < compound->getNumChildShapes(); ++n) Destroy(compound->getChildShape(n));
        }
        delete collision;
    }

    void BulletShape::DestroyCollision()
    {
        Destroy(collision);
        collision = nullptr;
        primitive = NoPrimitive;
    }
}
