#pragma once

#include "Math/AABB.h"
#include "Math/Mat4.h"
#include "Math/Plane.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Entity;

    // Conversions between spaces. A space is a matrix mapping its own coordinates into
    // world coordinates; world space is the identity, and a null pointer or a null entity
    // stands for it. Every conversion takes the value, then the source, then the
    // destination, and works on copies of the matrices.
    Vec3 TFormPoint(const Vec3& p, const Mat4& src, const Mat4& dst);
    Vec3 TFormPoint(const float x, const float y, const float z, const Mat4& src, const Mat4& dst);
    Vec3 TFormPoint(const Vec3& p, const Mat4* src, const Mat4* dst);
    Vec3 TFormPoint(const float x, const float y, const float z, const Mat4* src, const Mat4* dst);
    Vec3 TFormVector(const Vec3& v, const Mat4& src, const Mat4& dst);
    Vec3 TFormVector(const float x, const float y, const float z, const Mat4& src, const Mat4& dst);
    Vec3 TFormNormal(const Vec3& n, const Mat4& src, const Mat4& dst);
    Vec3 TFormNormal(const float x, const float y, const float z, const Mat4& src, const Mat4& dst);
    Quat TFormRotation(const Quat& q, const Mat4& src, const Mat4& dst);
    Vec3 TFormRotation(const Vec3& angles, const Mat4& src, const Mat4& dst);
    Vec3 TFormRotation(const float pitch, const float yaw, const float roll, const Mat4& src, const Mat4& dst);
    Quat TFormQuaternion(const Quat& q, const Mat4& src, const Mat4& dst);
    Plane TFormPlane(const Plane& plane, const Mat4& src, const Mat4& dst);
    AABB TFormAABB(const AABB& box, Entity* src, Entity* dst);
    AABB TFormAABB(const AABB& box, const Mat4& src, const Mat4& dst);

    // The script-facing form of the conversions, between entity spaces or matrix spaces.
    class Transform
    {
    public:
        // An entity's global matrix. The entity subsystem fills this in; until then
        // only null entities (world space) can be converted.
        static const Mat4* (*EntityMatrix)(Entity* entity);

        static Vec3 Point(const Vec3& p, Entity* src, Entity* dst);
        static Vec3 Point(const float x, const float y, const float z, Entity* src, Entity* dst);
        static Vec3 Point(const Vec3& p, const Mat4& src, const Mat4& dst);
        static Vec3 Point(const float x, const float y, const float z, const Mat4& src, const Mat4& dst);
        static Vec3 Vector(const Vec3& v, Entity* src, Entity* dst);
        static Vec3 Vector(const float x, const float y, const float z, Entity* src, Entity* dst);
        static Vec3 Vector(const Vec3& v, const Mat4& src, const Mat4& dst);
        static Vec3 Vector(const float x, const float y, const float z, const Mat4& src, const Mat4& dst);
        static Vec3 Normal(const Vec3& n, Entity* src, Entity* dst);
        static Vec3 Normal(const float x, const float y, const float z, Entity* src, Entity* dst);
        static Vec3 Normal(const Vec3& n, const Mat4& src, const Mat4& dst);
        static Vec3 Normal(const float x, const float y, const float z, const Mat4& src, const Mat4& dst);
        static Vec3 Rotation(const Vec3& angles, Entity* src, Entity* dst);
        static Vec3 Rotation(const float pitch, const float yaw, const float roll, Entity* src, Entity* dst);
        static Vec3 Rotation(const Vec3& angles, const Mat4& src, const Mat4& dst);
        static Vec3 Rotation(const float pitch, const float yaw, const float roll, const Mat4& src, const Mat4& dst);
        static Quat Rotation(const Quat& q, Entity* src, Entity* dst);
        static Quat Rotation(const Quat& q, const Mat4& src, const Mat4& dst);
        static ::Veltrane::Plane Plane(const ::Veltrane::Plane& plane, Entity* src, Entity* dst);
        static ::Veltrane::Plane Plane(const ::Veltrane::Plane& plane, const Mat4& src, const Mat4& dst);
        // Eight converted corners when exact, otherwise the cheaper enclosing cube.
        static ::Veltrane::AABB AABB(const ::Veltrane::AABB& box, Entity* src, Entity* dst, const bool exact);
    };
}
