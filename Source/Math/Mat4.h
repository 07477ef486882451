#pragma once

#include <string>

#include "Foundation/Object.h"
#include "Math/Mat3.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    class Stream;

    // The engine's 4x4 transform, four rows i, j, k, t. A point p maps to
    // p.x*i + p.y*j + p.z*k + t; read row by row the sixteen floats are the column-major
    // layout OpenGL takes as it is. A * B applies B first, then A.
    class Mat4 final : public Object
    {
    public:
        Vec4 i;
        Vec4 j;
        Vec4 k;
        Vec4 t;

        Mat4() : i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0), t(0, 0, 0, 1) {}
        explicit Mat4(const float* m);
        Mat4(const float ix, const float iy, const float iz, const float iw,
             const float jx, const float jy, const float jz, const float jw,
             const float kx, const float ky, const float kz, const float kw,
             const float tx, const float ty, const float tz, const float tw)
            : i(ix, iy, iz, iw), j(jx, jy, jz, jw), k(kx, ky, kz, kw), t(tx, ty, tz, tw)
        {
        }
        Mat4(const Vec3& i, const Vec3& j, const Vec3& k, const Vec3& t) : i(i, 0), j(j, 0), k(k, 0), t(t, 1) {}
        Mat4(const Vec4& i, const Vec4& j, const Vec4& k, const Vec4& t) : i(i), j(j), k(k), t(t) {}
        // Missing values stay 0: a short text does not give the identity.
        explicit Mat4(const std::string& text);

        virtual void Ortho(const float left, const float right, const float top, const float bottom,
                           const float nearrange, const float farrange);
        virtual void Perspective(const float left, const float right, const float top, const float bottom,
                                 const float nearrange, const float farrange);
        // Every result is formed before any is stored, so A *= A squares A.
        [[gnu::always_inline]] virtual Mat4 Multiply(const Mat4& m) const
        {
            return Mat4(Combine(i.x, j.x, k.x, t.x, m.i),
                        Combine(i.y, j.y, k.y, t.y, m.i),
                        Combine(i.z, j.z, k.z, t.z, m.i),
                        Combine(i.w, j.w, k.w, t.w, m.i),
                        Combine(i.x, j.x, k.x, t.x, m.j),
                        Combine(i.y, j.y, k.y, t.y, m.j),
                        Combine(i.z, j.z, k.z, t.z, m.j),
                        Combine(i.w, j.w, k.w, t.w, m.j),
                        Combine(i.x, j.x, k.x, t.x, m.k),
                        Combine(i.y, j.y, k.y, t.y, m.k),
                        Combine(i.z, j.z, k.z, t.z, m.k),
                        Combine(i.w, j.w, k.w, t.w, m.k),
                        Combine(i.x, j.x, k.x, t.x, m.t),
                        Combine(i.y, j.y, k.y, t.y, m.t),
                        Combine(i.z, j.z, k.z, t.z, m.t),
                        Combine(i.w, j.w, k.w, t.w, m.t));
        }
        virtual Mat4 Transpose() const;
        [[gnu::always_inline]] virtual Mat4 Inverse() const
        {
            // Affine only: the w components are not read, so a projection does not invert.
            const float m[] = {i.x, i.y, i.z, j.x, j.y, j.z, k.x, k.y, k.z};
            float r[9];
            Mat3::Invert(m, Determinant(), r);
            return Mat4(r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0,
                        -(t.x * r[0] + t.y * r[3] + t.z * r[6]),
                        -(t.x * r[1] + t.y * r[4] + t.z * r[7]),
                        -(t.x * r[2] + t.y * r[5] + t.z * r[8]), 1);
        }
        virtual float Determinant() const
        {
            return i.x * (j.y * k.z - j.z * k.y) - i.y * (j.x * k.z - j.z * k.x) + i.z * (j.x * k.y - j.y * k.x);
        }
        virtual Vec3 GetTranslation() const { return Vec3(t.x, t.y, t.z); }
        virtual Vec3 GetRotation();
        virtual Vec3 GetScale() const;
        // Works on the rows in place for a moment (so never on a matrix another thread
        // uses) and leaves the w components of i, j and k at 0.
        virtual Quat GetQuaternion();
        virtual Mat4 Normalize() const;
        virtual void MakeDir(const Vec3& direction, const char axis);
        virtual void MakeIdentity();
        virtual void MakeTransRotScale(const Vec3& position, const Quat& rotation, const Vec3& scale);
        virtual void MakeTranslation(const Vec3& v);
        virtual void MakeTranslation(const float x, const float y, const float z);
        virtual void MakeRotation(const Vec3& angles);
        virtual void MakeRotation(const float pitch, const float yaw, const float roll);
        virtual void MakeRotation(const Quat& q);
        virtual void SetRotation(const Quat& q);
        virtual void MakeScale(const Vec3& scale);
        virtual void MakePitch(const float angle);
        virtual void MakeYaw(const float angle);
        virtual void MakeRoll(const float angle);

        [[gnu::always_inline]] Mat4 operator*(const Mat4& m) const { return Multiply(m); }
        Mat4& operator*=(const Mat4& m)
        {
            *this = Multiply(m);
            return *this;
        }
        Vec3 operator*(const Vec3& v) const
        {
            return Vec3(v.x * i.x + v.y * j.x + v.z * k.x + t.x,
                        v.x * i.y + v.y * j.y + v.z * k.y + t.y,
                        v.x * i.z + v.y * j.z + v.z * k.z + t.z);
        }
        Vec4& operator[](const unsigned int index)
        {
            if (index == 1) return j;
            if (index == 2) return k;
            if (index == 3) return t;
            return i;
        }
        bool operator==(const Mat4& m) const { return i == m.i && j == m.j && k == m.k && t == m.t; }
        bool operator!=(const Mat4& m) const { return !(*this == m); }
        Mat4 operator-() const { return Inverse(); }

        std::string GetClassName() override;
        std::string Debug() override;
        std::string ToString() override;
        Stream* Serialize(Stream* stream) override;
        void Deserialize(Stream* stream) override;

    private:
        // One component of a product: a column of this matrix against a row of the other.
        static float Combine(const float a, const float b, const float c, const float d, const Vec4& r)
        {
            return a * r.x + b * r.y + c * r.z + d * r.w;
        }
        void SetRotationRows(const Quat& q);
    };

    // True as soon as any component is less (greater) than its counterpart: this is not
    // an ordering, since a < b and b < a can both hold.
    bool operator<(const Mat4& a, const Mat4& b);
    bool operator>(const Mat4& a, const Mat4& b);

    // The identity that the direction conversion compares against; never written.
    extern const Mat4 IDENTITY;
}
