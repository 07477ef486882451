/*
 * Gives Vec3 its conversions from the double-precision vector, from a rotation and from text, plus
 * formatting, streaming and ordering. The rotation form reads Euler angles straight off the
 * quaternion's components, with a separate branch near the poles. The member comparisons hand off
 * to the free operator<, so every ordering of Vec3 runs through one component comparison.
 */
#include "Math/Vec3.h"

#include "Foundation/Stream.h"
#include "Math/Lexical.h"
#include "Math/Math.h"
#include "Math/Quat.h"
#include "Math/TextForms.h"
#include "Math/dVec3.h"

namespace Veltrane
{
    Vec3::Vec3(const dVec3& v)
        : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z))
    {
    }

    Vec3::Vec3(const Quat& q)
    {
        // The clamp keeps rounding that lifts the pole term slightly past ±1 out of ASin. The
        // identity rotation (0, 0, 0, 1) gives a pole term of 0 and all three angles 0.
        const float pole = 2.0f * (q.y * q.z + q.x * q.w);
        x = -Math::ASin(Math::Clamp(pole, -1.0f, 1.0f));
        // Near the poles yaw and roll turn about the same axis and have no unique answer;
        // the whole turn goes into yaw, read from the first row of the rotation matrix.
        if (Math::Abs(pole) > 0.9999)
        {
            y = -Math::ATan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
            z = 0;
        }
        else
        {
            y = -Math::ATan2(2.0f * (q.y * q.w - q.z * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
            z = -Math::ATan2(2.0f * (q.z * q.w - q.y * q.x), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
        }
    }

    Vec3::Vec3(const std::string& text)
    {
        float* const components[] = {&x, &y, &z};
        TextForms::Parse(text, components, 3, true);
    }

    bool Vec3::operator<(const Vec3& v) { return Veltrane::operator<(*this, v); }

    // Swaps the operands into operator< rather than negating it, so both orderings rest on the
    // same comparison.
    bool Vec3::operator>(const Vec3& v) { return Veltrane::operator<(v, *this); }

    dVec3 Vec3::operator+(const dVec3& v) const { return dVec3(*this) + v; }

    std::string Vec3::GetClassName() { return "Vec3"; }

    std::string Vec3::Debug() { return TextForms::Debug({x, y, z}); }

    std::string Vec3::ToString() { return TextForms::Format("%f, %f, %f", x, y, z); }

    Stream* Vec3::Serialize(Stream* stream)
    {
        stream->WriteFloat(x);
        stream->WriteFloat(y);
        stream->WriteFloat(z);
        return stream;
    }

    void Vec3::Deserialize(Stream* stream)
    {
        x = stream->ReadFloat();
        y = stream->ReadFloat();
        z = stream->ReadFloat();
    }

    bool operator<(const Vec3& a, const Vec3& b)
    {
        const float left[] = {a.x, a.y, a.z};
        const float right[] = {b.x, b.y, b.z};
        return LexicalLess(left, right);
    }

    bool operator>(const Vec3& a, const Vec3& b) { return b < a; }
}
