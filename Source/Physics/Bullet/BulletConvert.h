#pragma once

#include <LinearMath/btTransform.h>

#include "Math/Mat4.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    // Between the engine's row-vector matrices and Bullet's transforms: a Mat4's rows i,
    // j, k are the images of the axes, Bullet's basis columns.
    class BulletConvert
    {
    public:
        static btVector3 Vector(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
        static Vec3 Vector(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
        static btTransform Transform(const Mat4& m);
        // Rows i, j, k and t, w 0 and 1.
        static Mat4 Matrix(const btTransform& t);
    };
}
