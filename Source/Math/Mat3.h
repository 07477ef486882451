#pragma once

#include <string>

#include "Foundation/Object.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Mat4;

    // A 3x3 matrix of three rows i, j, k, with the meaning of Mat4's upper-left part.
    class Mat3 final : public Object
    {
    public:
        Vec3 i;
        Vec3 j;
        Vec3 k;

        Mat3() : i(1, 0, 0), j(0, 1, 0), k(0, 0, 1) {}
        Mat3(const Vec3& i, const Vec3& j, const Vec3& k) : i(i), j(j), k(k) {}
        explicit Mat3(const Mat4& m);

        virtual Mat3 Inverse() const;

        // The adjugate of nine row-ordered values (i.x ... k.z) times 1 / determinant, the
        // reciprocal taken in double precision; a zero determinant is not guarded against.
        static void Invert(const float (&m)[9], const float determinant, float (&result)[9])
        {
            const float f = static_cast<float>(1.0 / determinant);
            result[0] = f * (m[4] * m[8] - m[5] * m[7]);
            result[1] = -f * (m[1] * m[8] - m[2] * m[7]);
            result[2] = f * (m[1] * m[5] - m[2] * m[4]);
            result[3] = -f * (m[3] * m[8] - m[5] * m[6]);
            result[4] = f * (m[0] * m[8] - m[2] * m[6]);
            result[5] = -f * (m[0] * m[5] - m[2] * m[3]);
            result[6] = f * (m[3] * m[7] - m[4] * m[6]);
            result[7] = -f * (m[0] * m[7] - m[1] * m[6]);
            result[8] = f * (m[0] * m[4] - m[1] * m[3]);
        }

        Mat3 Multiply(const Mat3& m) const
        {
            return Mat3(Vec3(Combine(i.x, j.x, k.x, m.i), Combine(i.y, j.y, k.y, m.i), Combine(i.z, j.z, k.z, m.i)),
                        Vec3(Combine(i.x, j.x, k.x, m.j), Combine(i.y, j.y, k.y, m.j), Combine(i.z, j.z, k.z, m.j)),
                        Vec3(Combine(i.x, j.x, k.x, m.k), Combine(i.y, j.y, k.y, m.k), Combine(i.z, j.z, k.z, m.k)));
        }
        Mat3 operator*(const Mat3& m) const { return Multiply(m); }
        float Determinant() const
        {
            return i.x * (j.y * k.z - j.z * k.y) - i.y * (j.x * k.z - j.z * k.x) + i.z * (j.x * k.y - j.y * k.x);
        }
        Mat3 Transpose() const { return Mat3(Vec3(i.x, j.x, k.x), Vec3(i.y, j.y, k.y), Vec3(i.z, j.z, k.z)); }
        Vec3& operator[](const unsigned int index)
        {
            if (index == 1) return j;
            if (index == 2) return k;
            return i;
        }

        std::string ToString() const;
        std::string GetClassName() override;

    private:
        static float Combine(const float a, const float b, const float c, const Vec3& r)
        {
            return a * r.x + b * r.y + c * r.z;
        }
    };

    // True as soon as any component is less (greater): not an ordering.
    bool operator<(const Mat3 a, const Mat3 b);
    bool operator>(const Mat3 a, const Mat3 b);
}
