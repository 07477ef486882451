/*
 * Converts between the engine's Mat4 and Bullet's btTransform, moving the i, j, k axes between
 * matrix rows and basis columns.
 */
#include "Physics/Bullet/BulletConvert.h"

namespace Veltrane
{
    btTransform BulletConvert::Transform(const Mat4& m)
    {
        // btMatrix3x3 takes its values row by row, so i, j and k land in its columns.
        const btMatrix3x3 basis(m.i.x, m.j.x, m.k.x, m.i.y, m.j.y, m.k.y, m.i.z, m.j.z, m.k.z);
        return btTransform(basis, btVector3(m.t.x, m.t.y, m.t.z));
    }

    Mat4 BulletConvert::Matrix(const btTransform& t)
    {
        const btMatrix3x3& b = t.getBasis();
        return Mat4(Vector(b.getColumn(0)), Vector(b.getColumn(1)), Vector(b.getColumn(2)), Vector(t.getOrigin()));
    }
}
