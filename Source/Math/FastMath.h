#pragma once

#include "Math/Mat4.h"

namespace Veltrane
{
    // Matrix products of skinning on 16 floats laid out row by row as a Mat4's i, j, k
    // and t: only the x, y and z of each row are read or written, so the fourth
    // column is left as it was and no temporary is made.
    class FastMath
    {
    public:
        // out = a * b for affine matrices (b applied first).
        static void Mat4MultiplyMat4Ortho(const Mat4& a, const Mat4& b, float* out)
        {
            // Every row is formed before any is stored, so out may alias either matrix.
            const Vec4* const rows[4] = {&b.i, &b.j, &b.k, &b.t};
            float result[12];
            for (int r = 0; r < 4; ++r)
            {
                const Vec4& v = *rows[r];
                const float w = r == 3 ? 1.0f : 0.0f;
                result[3 * r] = v.x * a.i.x + v.y * a.j.x + v.z * a.k.x + w * a.t.x;
                result[3 * r + 1] = v.x * a.i.y + v.y * a.j.y + v.z * a.k.y + w * a.t.y;
                result[3 * r + 2] = v.x * a.i.z + v.y * a.j.z + v.z * a.k.z + w * a.t.z;
            }
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c) out[4 * r + c] = result[3 * r + c];
        }

        static void Mat4MultiplyMat4Ortho(const Mat4& a, const Mat4& b, Mat4& out)
        {
            float values[16];
            Mat4MultiplyMat4Ortho(a, b, values);
            Vec4* const rows[4] = {&out.i, &out.j, &out.k, &out.t};
            for (int r = 0; r < 4; ++r)
            {
                rows[r]->x = values[4 * r];
                rows[r]->y = values[4 * r + 1];
                rows[r]->z = values[4 * r + 2];
            }
        }

        static void Mat4MultiplyVec3(const float* m, const float* v, float* out)
        {
            const float x = v[0], y = v[1], z = v[2];
            out[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
            out[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
            out[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
        }

        // Not normalised.
        static void Mat4MultiplyNormal(const float* m, const float* v, float* out)
        {
            const float x = v[0], y = v[1], z = v[2];
            out[0] = x * m[0] + y * m[4] + z * m[8];
            out[1] = x * m[1] + y * m[5] + z * m[9];
            out[2] = x * m[2] + y * m[6] + z * m[10];
        }
    };
}
