#pragma once

#include "Foundation/Object.h"

namespace Veltrane
{
    class Entity;
    class Mat4;
    class Shape;
    class Vec3;

    // The rigid body of one entity in a world, made by the physics driver.
    class Body : public Object
    {
    public:
        Entity* entity = nullptr;
        // Its collision shape, or null.
        Shape* shape = nullptr;

        virtual void SetMatrix(const Mat4& matrix) = 0;
        virtual void SetScale(const Vec3& scale) = 0;
        virtual void SetCollisionType(const int type) = 0;
        // Destroys the body at once.
        virtual void Free() = 0;
    };
}
