/*
 * Converts points, directions, normals, rotations, planes and boxes between spaces. Each value is
 * first carried into world space by the source matrix and then out by the inverse of the
 * destination matrix. Entity overloads look up matrices through the EntityMatrix hook via SpaceOf,
 * where a null entity becomes IDENTITY. Matrix overloads take the matrices directly, and
 * Transform's static methods forward to the TForm functions. Points use the whole matrix,
 * directions and normals drop translation, and rotations go through rotation matrices. Boxes are
 * either rebuilt from eight corners or enclosed in a cube.
 */
#include "Math/Transform.h"

#include "Foundation/Debug.h"
#include "Math/Math.h"

namespace Veltrane
{
    // Stays null until the entity subsystem assigns it. SpaceOf asserts on it before calling it
    // for any non-null entity.
    const Mat4* (*Transform::EntityMatrix)(Entity* entity) = nullptr;

    namespace
    {
        const Mat4& SpaceOf(Entity* entity)
        {
            // The reference returned is the IDENTITY object itself, which lets Inverted recognise
            // world space by its address.
            if (!entity) return IDENTITY;
            Debug::Assert(Transform::EntityMatrix != nullptr, "Assert failed.");
            return *Transform::EntityMatrix(entity);
        }

        // World space is one side of most conversions: its inverse is made once.
        Mat4 Inverted(const Mat4& m)
        {
            // The comparison is by address, so only IDENTITY itself reuses this cached inverse. An
            // equal matrix stored elsewhere is inverted on every call.
            static const Mat4 world = IDENTITY.Inverse();
            return &m == &IDENTITY ? world : m.Inverse();
        }

        // The matrix with its translation taken out (x, y and z of row t set to 0).
        Mat4 WithoutTranslation(Mat4 m)
        {
            m.t.x = 0;
            m.t.y = 0;
            m.t.z = 0;
            return m;
        }

        // The eight corners converted one by one, then the box around them.
        AABB CornerBox(const AABB& box, const Mat4& src, const Mat4& dst)
        {
            AABB result;
            for (int corner = 0; corner < 8; ++corner)
            {
                // The three low bits of corner choose max or min per axis. Corner 5 (binary 101)
                // gives max.x, min.y and max.z.
                const Vec3 p = TFormPoint(Vec3((corner & 1) ? box.max.x : box.min.x,
                                               (corner & 2) ? box.max.y : box.min.y,
                                               (corner & 4) ? box.max.z : box.min.z),
                                          src, dst);
                // Corner 0 seeds both bounds, so no starting extremes are needed.
                result.min = corner == 0 ? p : Math::Min(result.min, p);
                result.max = corner == 0 ? p : Math::Max(result.max, p);
            }
            result.Update();
            return result;
        }

        void SetCube(AABB& box, const Vec3& center, const float h)
        {
            box.min = Vec3(center.x - h, center.y - h, center.z - h);
            box.max = Vec3(center.x + h, center.y + h, center.z + h);
            box.Update();
        }
    }

    // With src translating by (5, 0, 0) and dst at IDENTITY, the point (1, 0, 0) becomes (6, 0,
    // 0).
    Vec3 TFormPoint(const Vec3& p, const Mat4& src, const Mat4& dst) { return Inverted(dst) * (src * p); }

    Vec3 TFormPoint(const float x, const float y, const float z, const Mat4& src, const Mat4& dst)
    {
        return TFormPoint(Vec3(x, y, z), src, dst);
    }

    // In this form a null pointer skips that side completely instead of standing for IDENTITY.
    Vec3 TFormPoint(const Vec3& p, const Mat4* src, const Mat4* dst)
    {
        Vec3 result = p;
        if (src) result = *src * result;
        if (dst) result = Inverted(*dst) * result;
        return result;
    }

    Vec3 TFormPoint(const float x, const float y, const float z, const Mat4* src, const Mat4* dst)
    {
        return TFormPoint(Vec3(x, y, z), src, dst);
    }

    Vec3 TFormVector(const Vec3& v, const Mat4& src, const Mat4& dst)
    {
        // Conversions to or from world space skip the identity side entirely.
        Vec3 result = v;
        // Here the skip compares matrices by value, unlike the address test in Inverted. The
        // destination's translation is removed after inverting.
        if (src != IDENTITY) result = WithoutTranslation(src) * result;
        if (dst != IDENTITY) result = WithoutTranslation(dst.Inverse()) * result;
        return result;
    }

    Vec3 TFormVector(const float x, const float y, const float z, const Mat4& src, const Mat4& dst)
    {
        return TFormVector(Vec3(x, y, z), src, dst);
    }

    // Normals convert like directions, not by the inverse transpose.
    Vec3 TFormNormal(const Vec3& n, const Mat4& src, const Mat4& dst)
    {
        const Vec3 v = TFormVector(n, src, dst);
        // A zero input, or a vector the matrices collapse to zero, gives non-finite components.
        return v / v.Length();
    }

    Vec3 TFormNormal(const float x, const float y, const float z, const Mat4& src, const Mat4& dst)
    {
        return TFormNormal(Vec3(x, y, z), src, dst);
    }

    // Both steps pass through Euler angles.
    Quat TFormRotation(const Quat& q, const Mat4& src, const Mat4& dst)
    {
        Mat4 rotation;
        rotation.MakeRotation(q);
        Mat4 m = WithoutTranslation(src) * rotation;
        const Quat world(m.GetRotation());
        rotation.MakeRotation(world);
        m = WithoutTranslation(Inverted(dst)) * rotation;
        return Quat(m.GetRotation());
    }

    Vec3 TFormRotation(const Vec3& angles, const Mat4& src, const Mat4& dst)
    {
        return Vec3(TFormRotation(Quat(angles), src, dst));
    }

    Vec3 TFormRotation(const float pitch, const float yaw, const float roll, const Mat4& src, const Mat4& dst)
    {
        return TFormRotation(Vec3(pitch, yaw, roll), src, dst);
    }

    Quat TFormQuaternion(const Quat& q, const Mat4& src, const Mat4& dst)
    {
        Mat4 rotation;
        rotation.MakeRotation(q);
        Mat4 m = WithoutTranslation(src) * rotation;
        // Unlike TFormRotation, the intermediate rotation is read straight back as a quaternion,
        // without Euler angles.
        rotation.MakeRotation(m.GetQuaternion());
        m = WithoutTranslation(Inverted(dst)) * rotation;
        return m.GetQuaternion();
    }

    // The offset puts the result through the converted origin of the source space; the
    // input plane's own offset is not read.
    Plane TFormPlane(const Plane& plane, const Mat4& src, const Mat4& dst)
    {
        // The normal is carried as a direction and is not renormalised. With normal (0, 1, 0) and
        // src translating by (0, 3, 0) into IDENTITY, o = (0, 3, 0) and the result is y = 3.
        const Vec3 n = TFormVector(plane.GetNormal(), src, dst);
        const Vec3 o = TFormPoint(Vec3(), src, dst);
        return Plane(n.x, n.y, n.z, -(n.x * o.x + n.y * o.y + n.z * o.z));
    }

    // The cube about the converted centre whose half edge is the length of the scaled half
    // size: it holds the converted box at every rotation at the price of one point.
    AABB TFormAABB(const AABB& box, Entity* src, Entity* dst)
    {
        // Starting from a copy means a null src and a null dst return the box unchanged apart from
        // the final Update.
        AABB result = box;
        if (src)
        {
            const Mat4& m = SpaceOf(src);
            const Vec3 scale = m.GetScale();
            // Size (2, 2, 2) with scale (1, 2, 3) gives half (1, 2, 3), so the cube's half edge is
            // its length, about 3.74.
            const Vec3 half(static_cast<float>(scale.x * (box.size.x / 2.0)),
                            static_cast<float>(scale.y * (box.size.y / 2.0)),
                            static_cast<float>(scale.z * (box.size.z / 2.0)));
            // The centre is taken into world space. SetCube then refreshes size, which the dst
            // step below reads.
            SetCube(result, TFormPoint(result.center, m, IDENTITY), half.Length());
        }
        if (dst)
        {
            // Carrying a world extent into a space scaled by s shrinks it by at most the
            // smallest component of s.
            const Mat4& m = SpaceOf(dst);
            const Vec3 scale = m.GetScale();
            // A zero component of the scale divides by zero below. Size (4, 4, 4) with scale (2,
            // 2, 2) gives a half edge of 3.46 / 2, about 1.73.
            const float smallest = Math::Min(scale.x, Math::Min(scale.y, scale.z));
            const float h = (result.size * 0.5f).Length() / smallest;
            SetCube(result, TFormPoint(result.center, IDENTITY, m), h);
        }
        // Run again so that a box passed through with both entities null still leaves with its
        // derived fields refreshed.
        result.Update();
        return result;
    }

    // The matrix form always converts the eight corners; only the entity form below can choose the
    // cube.
    AABB TFormAABB(const AABB& box, const Mat4& src, const Mat4& dst) { return CornerBox(box, src, dst); }

    // The entity forms resolve both spaces through SpaceOf before delegating, so a null entity
    // means world space.
    Vec3 Transform::Point(const Vec3& p, Entity* src, Entity* dst) { return TFormPoint(p, SpaceOf(src), SpaceOf(dst)); }

    Vec3 Transform::Point(const float x, const float y, const float z, Entity* src, Entity* dst)
    {
        return Point(Vec3(x, y, z), src, dst);
    }

    Vec3 Transform::Point(const Vec3& p, const Mat4& src, const Mat4& dst) { return TFormPoint(p, src, dst); }

    Vec3 Transform::Point(const float x, const float y, const float z, const Mat4& src, const Mat4& dst)
    {
        return TFormPoint(Vec3(x, y, z), src, dst);
    }

    Vec3 Transform::Vector(const Vec3& v, Entity* src, Entity* dst) { return TFormVector(v, SpaceOf(src), SpaceOf(dst)); }

    Vec3 Transform::Vector(const float x, const float y, const float z, Entity* src, Entity* dst)
    {
        return Vector(Vec3(x, y, z), src, dst);
    }

    Vec3 Transform::Vector(const Vec3& v, const Mat4& src, const Mat4& dst) { return TFormVector(v, src, dst); }

    Vec3 Transform::Vector(const float x, const float y, const float z, const Mat4& src, const Mat4& dst)
    {
        return TFormVector(Vec3(x, y, z), src, dst);
    }

    Vec3 Transform::Normal(const Vec3& n, Entity* src, Entity* dst) { return TFormNormal(n, SpaceOf(src), SpaceOf(dst)); }

    Vec3 Transform::Normal(const float x, const float y, const float z, Entity* src, Entity* dst)
    {
        return Normal(Vec3(x, y, z), src, dst);
    }

    Vec3 Transform::Normal(const Vec3& n, const Mat4& src, const Mat4& dst) { return TFormNormal(n, src, dst); }

    Vec3 Transform::Normal(const float x, const float y, const float z, const Mat4& src, const Mat4& dst)
    {
        return TFormNormal(Vec3(x, y, z), src, dst);
    }

    Vec3 Transform::Rotation(const Vec3& angles, Entity* src, Entity* dst)
    {
        return TFormRotation(angles, SpaceOf(src), SpaceOf(dst));
    }

    Vec3 Transform::Rotation(const float pitch, const float yaw, const float roll, Entity* src, Entity* dst)
    {
        return Rotation(Vec3(pitch, yaw, roll), src, dst);
    }

    Vec3 Transform::Rotation(const Vec3& angles, const Mat4& src, const Mat4& dst)
    {
        return TFormRotation(angles, src, dst);
    }

    Vec3 Transform::Rotation(const float pitch, const float yaw, const float roll, const Mat4& src, const Mat4& dst)
    {
        return TFormRotation(Vec3(pitch, yaw, roll), src, dst);
    }

    // The quaternion forms go through TFormQuaternion, not through Euler angles.
    Quat Transform::Rotation(const Quat& q, Entity* src, Entity* dst)
    {
        return TFormQuaternion(q, SpaceOf(src), SpaceOf(dst));
    }

    Quat Transform::Rotation(const Quat& q, const Mat4& src, const Mat4& dst) { return TFormQuaternion(q, src, dst); }

    ::Veltrane::Plane Transform::Plane(const ::Veltrane::Plane& plane, Entity* src, Entity* dst)
    {
        return TFormPlane(plane, SpaceOf(src), SpaceOf(dst));
    }

    ::Veltrane::Plane Transform::Plane(const ::Veltrane::Plane& plane, const Mat4& src, const Mat4& dst)
    {
        return TFormPlane(plane, src, dst);
    }

    ::Veltrane::AABB Transform::AABB(const ::Veltrane::AABB& box, Entity* src, Entity* dst, const bool exact)
    {
        // The exact path converts every corner through the entity matrices. The other path,
        // TFormAABB, gives a cube that may be larger.
        if (exact) return CornerBox(box, SpaceOf(src), SpaceOf(dst));
        return TFormAABB(box, src, dst);
    }
}
