/*
 * Defines Mat4's builders, projections, decomposition into scale and quaternion, text and stream
 * forms, and comparison. Some builders reset t, while MakeRotation from angles, SetRotation and
 * MakeDir write only i, j and k and leave t alone. Serialize and Deserialize both walk the sixteen
 * floats from i.x to t.w through the Values and Components helpers, so a written matrix reads back
 * row for row. GetQuaternion normalises the rows in place and restores them before it returns.
 */
#include "Math/Mat4.h"

#include <cmath>

#include "Foundation/Stream.h"
#include "Math/Mat3.h"
#include "Math/Math.h"
#include "Math/TextForms.h"

namespace Veltrane
{
    // Default-constructed, so its rows are those of the identity.
    const Mat4 IDENTITY;

    namespace
    {
        // Fills the caller's storage with pointers to all sixteen components of m in row order, so
        // the text constructor and Deserialize write straight into the matrix.
        float* const* Components(Mat4& m, float* (&storage)[16])
        {
            Vec4* const rows[] = {&m.i, &m.j, &m.k, &m.t};
            for (int row = 0; row < 4; ++row)
            {
                storage[row * 4 + 0] = &rows[row]->x;
                storage[row * 4 + 1] = &rows[row]->y;
                storage[row * 4 + 2] = &rows[row]->z;
                storage[row * 4 + 3] = &rows[row]->w;
            }
            return storage;
        }

        // Copies the sixteen components in the same row order as Components.
        void Values(const Mat4& m, float (&values)[16])
        {
            const Vec4* const rows[] = {&m.i, &m.j, &m.k, &m.t};
            for (int row = 0; row < 4; ++row)
            {
                values[row * 4 + 0] = rows[row]->x;
                values[row * 4 + 1] = rows[row]->y;
                values[row * 4 + 2] = rows[row]->z;
                values[row * 4 + 3] = rows[row]->w;
            }
        }

        // The x, y, z of a row divided by that row's length; w is left as it is.
        void NormalizeAxis(Vec4& row)
        {
            const float length = Vec3(row.x, row.y, row.z).Length();
            row.x /= length;
            row.y /= length;
            row.z /= length;
        }
    }

    // m must hold at least sixteen floats, taken four per row in the order i, j, k, t.
    Mat4::Mat4(const float* m)
        : i(m[0], m[1], m[2], m[3]), j(m[4], m[5], m[6], m[7]), k(m[8], m[9], m[10], m[11]),
          t(m[12], m[13], m[14], m[15])
    {
    }

    Mat4::Mat4(const std::string& text) : i(0.0f), j(0.0f), k(0.0f), t(0.0f)
    {
        float* storage[16];
        TextForms::Parse(text, Components(*this, storage), 16, false);
    }

    void Mat4::Ortho(const float left, const float right, const float top, const float bottom,
                     const float nearrange, const float farrange)
    {
        // The z row is that of OpenGL's orthographic matrix with its sign turned.
        i = Vec4(static_cast<float>(2.0 / (right - left)), 0, 0, 0);
        j = Vec4(0, static_cast<float>(2.0 / (top - bottom)), 0, 0);
        k = Vec4(0, 0, static_cast<float>(2.0 / (farrange - nearrange)), 0);
        // With left -1 and right 1, i.x is 1 and t.x is 0, so x passes through unchanged; each
        // axis follows the same pattern.
        t = Vec4(-(right + left) / (right - left), -(top + bottom) / (top - bottom),
                 -(farrange + nearrange) / (farrange - nearrange), 1);
    }

    void Mat4::Perspective(const float left, const float right, const float top, const float bottom,
                           const float nearrange, const float farrange)
    {
        // OpenGL's frustum matrix with its z row negated: the near plane reaches depth +1.
        i = Vec4(static_cast<float>(2.0 * nearrange / (right - left)), 0, 0, 0);
        j = Vec4(0, static_cast<float>(2.0 * nearrange / (top - bottom)), 0, 0);
        // k.w is -1 and t.w is 0, so the output w is minus the point's z, the divisor that gives
        // the perspective.
        k = Vec4((right + left) / (right - left), (top + bottom) / (top - bottom),
                 (farrange + nearrange) / (farrange - nearrange), -1);
        t = Vec4(0, 0, static_cast<float>(2.0 * farrange * nearrange / (farrange - nearrange)), 0);
    }

    Mat4 Mat4::Transpose() const
    {
        // Row r of the result is column r of this matrix.
        return Mat4(i.x, j.x, k.x, t.x, i.y, j.y, k.y, t.y, i.z, j.z, k.z, t.z, i.w, j.w, k.w, t.w);
    }

    Vec3 Mat4::GetRotation() { return Vec3(GetQuaternion()); }

    // Row lengths are never negative, so a mirrored axis reads back as positive: MakeScale with
    // (-2, 1, 1) reports (2, 1, 1).
    Vec3 Mat4::GetScale() const
    {
        return Vec3(Vec3(i.x, i.y, i.z).Length(), Vec3(j.x, j.y, j.z).Length(), Vec3(k.x, k.y, k.z).Length());
    }

    Quat Mat4::GetQuaternion()
    {
        // Copies of the rows as given, put back at the end so the matrix keeps its scale.
        const Vec3 ki(i.x, i.y, i.z);
        const Vec3 kj(j.x, j.y, j.z);
        const Vec3 kk(k.x, k.y, k.z);
        // Unit rows keep scale out of the result.
        NormalizeAxis(i);
        NormalizeAxis(j);
        NormalizeAxis(k);

        // For a rotation these are 4w², 4x², 4y² and 4z², each less one; the largest keeps r and
        // the divisor in s furthest from zero. The identity gives {3, -1, -1, -1}, so case 0 with
        // r 1 and s 0.25 yields (0, 0, 0, 1).
        const float candidates[] = {i.x + j.y + k.z, i.x - j.y - k.z, j.y - i.x - k.z, k.z - i.x - j.y};
        int largest = 0;
        for (int n = 1; n < 4; ++n)
        {
            if (candidates[n] > candidates[largest]) largest = n;
        }
        const float r = static_cast<float>(0.5 * std::sqrt(candidates[largest] + 1.0));
        // s is 1 / (4r), which turns the off-diagonal sums and differences into the other three
        // components.
        const float s = static_cast<float>(0.25 / r);

        Quat q;
        switch (largest)
        {
        case 0:
            q = Quat((k.y - j.z) * s, (i.z - k.x) * s, (j.x - i.y) * s, r);
            break;
        case 1:
            q = Quat(r, (i.y + j.x) * s, (k.x + i.z) * s, (k.y - j.z) * s);
            break;
        case 2:
            q = Quat((i.y + j.x) * s, r, (j.z + k.y) * s, (i.z - k.x) * s);
            break;
        default:
            // The negated quaternion, which stands for the same rotation.
            q = Quat(-(k.x + i.z) * s, -(j.z + k.y) * s, -r, (i.y - j.x) * s);
            break;
        }

        // Restores the rows saved at the start, undoing the in-place normalisation.
        i = Vec4(ki, 0);
        j = Vec4(kj, 0);
        k = Vec4(kk, 0);
        return q;
    }

    // t is carried over unchanged.
    Mat4 Mat4::Normalize() const { return Mat4(i.Normalize(), j.Normalize(), k.Normalize(), t); }

    void Mat4::MakeDir(const Vec3& direction, const char axis)
    {
        // Pitch comes from the rise against the direction's horizontal length, yaw from its x
        // against its z; roll is always 0.
        const float horizontal = Vec2(direction.x, direction.z).Length();
        const float pitch = Math::ATan2(-direction.y, horizontal);
        const float yaw = Math::ATan2(-direction.x, direction.z);
        Mat4 r;
        r.MakeRotation(pitch, yaw, 0);
        // Axis values other than 0, 1 and 2 leave the rows as they were, and t is never written.
        switch (axis)
        {
        case 0:
            i = r.k;
            // Swapping two rows flips the determinant's sign and negating one flips it back, so
            // cases 0 and 1 keep r's handedness rather than mirroring it.
            j = r.j * -1.0f;
            k = r.i;
            break;
        case 1:
            i = r.i * -1.0f;
            j = r.k;
            k = r.j;
            break;
        case 2:
            i = r.i;
            j = r.j;
            k = r.k;
            break;
        default:
            break;
        }
    }

    void Mat4::MakeIdentity()
    {
        i = Vec4(1, 0, 0, 0);
        j = Vec4(0, 1, 0, 0);
        k = Vec4(0, 0, 1, 0);
        t = Vec4(0, 0, 0, 1);
    }

    void Mat4::MakeTransRotScale(const Vec3& position, const Quat& rotation, const Vec3& scale)
    {
        // Each row is scaled by its own axis, so a point is scaled first, then rotated, then moved
        // by position.
        SetRotationRows(rotation);
        i = Vec4(i.x * scale.x, i.y * scale.x, i.z * scale.x, 0);
        j = Vec4(j.x * scale.y, j.y * scale.y, j.z * scale.y, 0);
        k = Vec4(k.x * scale.z, k.y * scale.z, k.z * scale.z, 0);
        t = Vec4(position, 1);
    }

    void Mat4::MakeTranslation(const Vec3& v) { MakeTranslation(v.x, v.y, v.z); }

    void Mat4::MakeTranslation(const float x, const float y, const float z)
    {
        i = Vec4(1, 0, 0, 0);
        j = Vec4(0, 1, 0, 0);
        k = Vec4(0, 0, 1, 0);
        t = Vec4(x, y, z, 1);
    }

    void Mat4::MakeRotation(const Vec3& angles) { MakeRotation(angles.x, angles.y, angles.z); }

    void Mat4::MakeRotation(const float pitch, const float yaw, const float roll)
    {
        // Yaw * Pitch * Roll: applied to a point, roll acts first. An angle equal to zero
        // is skipped; a NaN one is applied.
        Mat4 m;
        // m starts as the identity, so a zero yaw leaves it unchanged and the other factors
        // multiply onto it.
        if (yaw != 0) m.MakeYaw(yaw);
        if (pitch != 0)
        {
            Mat4 p;
            p.MakePitch(pitch);
            // Multiplying on the right makes pitch act on a point before yaw.
            m = m * p;
        }
        if (roll != 0)
        {
            Mat4 r;
            r.MakeRoll(roll);
            m = m * r;
        }
        // Only i, j and k are written, each with w 0; t keeps its previous value.
        i = Vec4(m.i.x, m.i.y, m.i.z, 0);
        j = Vec4(m.j.x, m.j.y, m.j.z, 0);
        k = Vec4(m.k.x, m.k.y, m.k.z, 0);
    }

    void Mat4::MakeRotation(const Quat& q)
    {
        // Unlike SetRotation, this also resets t, dropping any translation.
        SetRotationRows(q);
        t = Vec4(0, 0, 0, 1);
    }

    void Mat4::SetRotation(const Quat& q) { SetRotationRows(q); }

    void Mat4::SetRotationRows(const Quat& q)
    {
        // Products and their sums in single precision; the doubling and the subtraction
        // from 1 in double precision.
        const float x = q.x;
        const float y = q.y;
        const float z = q.z;
        const float w = q.w;
        // q is used as given, so only a unit quaternion gives orthonormal rows; w is zeroed on
        // each row and t is not touched.
        i = Vec4(static_cast<float>(1.0 - 2.0 * (y * y + z * z)), static_cast<float>(2.0 * (x * y - w * z)),
                 static_cast<float>(2.0 * (x * z + w * y)), 0);
        j = Vec4(static_cast<float>(2.0 * (x * y + w * z)), static_cast<float>(1.0 - 2.0 * (x * x + z * z)),
                 static_cast<float>(2.0 * (y * z - w * x)), 0);
        k = Vec4(static_cast<float>(2.0 * (x * z - w * y)), static_cast<float>(2.0 * (y * z + w * x)),
                 static_cast<float>(1.0 - 2.0 * (x * x + y * y)), 0);
    }

    void Mat4::MakeScale(const Vec3& scale)
    {
        i = Vec4(scale.x, 0, 0, 0);
        j = Vec4(0, scale.y, 0, 0);
        k = Vec4(0, 0, scale.z, 0);
        t = Vec4(0, 0, 0, 1);
    }

    void Mat4::MakePitch(const float angle)
    {
        MakeIdentity();
        const float c = Math::Cos(angle);
        const float s = Math::Sin(angle);
        // A rotation about x: the y axis maps to (0, c, s) and z to (0, -s, c).
        j = Vec4(0, c, s, 0);
        k = Vec4(0, -s, c, 0);
    }

    void Mat4::MakeYaw(const float angle)
    {
        MakeIdentity();
        const float c = Math::Cos(angle);
        const float s = Math::Sin(angle);
        i = Vec4(c, 0, s, 0);
        k = Vec4(-s, 0, c, 0);
    }

    void Mat4::MakeRoll(const float angle)
    {
        MakeIdentity();
        const float c = Math::Cos(angle);
        const float s = Math::Sin(angle);
        i = Vec4(c, s, 0, 0);
        j = Vec4(-s, c, 0, 0);
    }

    std::string Mat4::GetClassName() { return "Mat4"; }

    std::string Mat4::Debug()
    {
        return "{[0]=" + i.Debug() + ",[1]=" + j.Debug() + ",[2]=" + k.Debug() + ",[3]=" + t.Debug() + "}";
    }

    std::string Mat4::ToString()
    {
        // One row per line, each row's four values ended by a semicolon.
        return TextForms::Format("%f, %f, %f, %f;\n%f, %f, %f, %f;\n%f, %f, %f, %f;\n%f, %f, %f, %f;",
                                 i.x, i.y, i.z, i.w, j.x, j.y, j.z, j.w, k.x, k.y, k.z, k.w, t.x, t.y, t.z, t.w);
    }

    Stream* Mat4::Serialize(Stream* stream)
    {
        float values[16];
        Values(*this, values);
        for (const float value : values) stream->WriteFloat(value);
        return stream;
    }

    void Mat4::Deserialize(Stream* stream)
    {
        float* storage[16];
        float* const* components = Components(*this, storage);
        // Reads the floats in the order Serialize wrote them, overwriting every component.
        for (int n = 0; n < 16; ++n) *components[n] = stream->ReadFloat();
    }

    bool operator<(const Mat4& a, const Mat4& b)
    {
        float left[16];
        float right[16];
        Values(a, left);
        Values(b, right);
        for (int n = 0; n < 16; ++n)
        {
            if (left[n] < right[n]) return true;
        }
        return false;
    }

    bool operator>(const Mat4& a, const Mat4& b) { return b < a; }
}
