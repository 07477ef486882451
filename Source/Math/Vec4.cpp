/*
 * Fills in Vec4's text parsing, formatting, binary streaming and ordering. Serialize writes x, y,
 * z, w in that order and Deserialize reads them back in the same order, so the two must change
 * together. operator> swaps its operands into operator<, so both orderings rest on one comparison.
 */
#include "Math/Vec4.h"

#include "Foundation/Stream.h"
#include "Math/Lexical.h"
#include "Math/TextForms.h"

namespace Veltrane
{
    Vec4::Vec4(const std::string& text)
    {
        float* const components[] = {&x, &y, &z, &w};
        TextForms::Parse(text, components, 4, true);
    }

    std::string Vec4::ToString() const { return TextForms::Format("%f, %f, %f, %f", x, y, z, w); }

    bool Vec4::operator<(const Vec4& v) { return Veltrane::operator<(*this, v); }

    std::string Vec4::GetClassName() { return "Vec4"; }

    std::string Vec4::Debug() { return TextForms::Debug({x, y, z, w}); }

    Stream* Vec4::Serialize(Stream* stream)
    {
        stream->WriteFloat(x);
        stream->WriteFloat(y);
        stream->WriteFloat(z);
        stream->WriteFloat(w);
        return stream;
    }

    void Vec4::Deserialize(Stream* stream)
    {
        x = stream->ReadFloat();
        y = stream->ReadFloat();
        z = stream->ReadFloat();
        w = stream->ReadFloat();
    }

    bool operator<(const Vec4& a, const Vec4& b)
    {
        const float left[] = {a.x, a.y, a.z, a.w};
        const float right[] = {b.x, b.y, b.z, b.w};
        return LexicalLess(left, right);
    }

    bool operator>(const Vec4& a, const Vec4& b) { return b < a; }
}
