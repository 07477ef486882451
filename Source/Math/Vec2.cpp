/*
 * Fills in the out-of-line parts of Vec2: reading it from text, formatting, binary streaming and
 * the ordering used by both comparison forms. The member and free operator< end in the same
 * component comparison, so the two always agree.
 */
#include "Math/Vec2.h"

#include "Foundation/Debug.h"
#include "Foundation/Stream.h"
#include "Math/Lexical.h"
#include "Math/TextForms.h"

namespace Veltrane
{
    Vec2::Vec2(const std::string& text)
    {
        float* const components[] = {&x, &y};
        TextForms::Parse(text, components, 2, true);
    }

    float& Vec2::operator[](const unsigned int index)
    {
        if (index == 0) return x;
        if (index == 1) return y;
        Debug::Error("Index out of range.");
    }

    bool Vec2::operator<(const Vec2& v) { return Veltrane::operator<(*this, v); }

    Vec2 Vec2::Normalize() const
    {
        const float length = Magnitude(x, y);
        // A zero vector has no direction, so the zero vector comes back instead of a division by
        // zero; (3, 4) has length 5 and gives (0.6, 0.8).
        if (length == 0) return Vec2();
        return Vec2(x / length, y / length);
    }

    std::string Vec2::ToString() const { return TextForms::Format("%f, %f", x, y); }

    std::string Vec2::GetClassName() { return "Vec2"; }

    std::string Vec2::Debug() { return TextForms::Debug({x, y}); }

    Stream* Vec2::Serialize(Stream* stream)
    {
        stream->WriteFloat(x);
        stream->WriteFloat(y);
        return stream;
    }

    // Reads x then y, the order Serialize writes them in, so the two must change together.
    void Vec2::Deserialize(Stream* stream)
    {
        x = stream->ReadFloat();
        y = stream->ReadFloat();
    }

    bool operator<(const Vec2& a, const Vec2& b)
    {
        const float left[] = {a.x, a.y};
        const float right[] = {b.x, b.y};
        return LexicalLess(left, right);
    }

    bool operator>(const Vec2& a, const Vec2& b) { return b < a; }
}
