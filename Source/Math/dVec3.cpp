/*
 * Gives dVec3 its conversions from a rotation and from text, plus formatting, streaming and
 * ordering. Streaming narrows to float in both directions, so a stored dVec3 keeps only float
 * precision: 100000000.5 comes back as 100000000.
 */
#include "Math/dVec3.h"

#include "Foundation/Stream.h"
#include "Math/Lexical.h"
#include "Math/Math.h"
#include "Math/Quat.h"
#include "Math/TextForms.h"

namespace Veltrane
{
    dVec3::dVec3(const Quat& q)
    {
        // The same expressions as the non-pole branch of Vec3(const Quat&): the identity rotation
        // (0, 0, 0, 1) gives 0 for all three angles.
        x = -Math::ASin(Math::Clamp(2.0f * (q.y * q.z + q.x * q.w), -1.0f, 1.0f));
        y = -Math::ATan2(2.0f * (q.y * q.w - q.z * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        z = -Math::ATan2(2.0f * (q.z * q.w - q.y * q.x), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }

    dVec3::dVec3(const std::string& text)
    {
        double* const components[] = {&x, &y, &z};
        TextForms::Parse(text, components, 3, true);
    }

    bool dVec3::operator<(const dVec3& v) { return Veltrane::operator<(*this, v); }

    bool dVec3::operator>(const dVec3& v) { return Veltrane::operator<(v, *this); }

    std::string dVec3::GetClassName() { return "dVec3"; }

    std::string dVec3::Debug() { return TextForms::Debug({x, y, z}); }

    std::string dVec3::ToString() { return TextForms::Format("%f, %f, %f", x, y, z); }

    Stream* dVec3::Serialize(Stream* stream)
    {
        stream->WriteFloat(static_cast<float>(x));
        stream->WriteFloat(static_cast<float>(y));
        stream->WriteFloat(static_cast<float>(z));
        return stream;
    }

    void dVec3::Deserialize(Stream* stream)
    {
        // Each float read widens to double here, matching the three floats Serialize writes.
        x = stream->ReadFloat();
        y = stream->ReadFloat();
        z = stream->ReadFloat();
    }

    bool operator<(const dVec3& a, const dVec3& b)
    {
        const double left[] = {a.x, a.y, a.z};
        const double right[] = {b.x, b.y, b.z};
        return LexicalLess(left, right);
    }

    bool operator>(const dVec3& a, const dVec3& b) { return b < a; }
}
