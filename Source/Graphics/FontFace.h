#pragma once

#include <string>
#include <vector>

namespace Veltrane
{
    class Character;
    class Stream;

    // A FreeType library and face over the bytes of a font file, alive while a font
    // loads, rasterising one glyph at a time at one size and style.
    class FontFace
    {
    public:
        enum Failure
        {
            None,
            Library,
            Face,
            Size,
        };

        FontFace() = default;
        FontFace(const FontFace&) = delete;
        FontFace& operator=(const FontFace&) = delete;
        ~FontFace();

        // Reads the rest of the stream and opens the face at the size in points, at 96
        // dots per inch.
        Failure Open(Stream& stream, const int size);
        // The glyph of the character in the style (the font's style constants), or null
        // when the face has none, its bitmap is of a kind the style cannot use, or it is
        // wider or higher than the largest atlas for the size.
        Character* Rasterize(const int code, const int style);
        // The face declares vertical metrics.
        bool Vertical() const;

        // The line that reports a failure of Open.
        static std::string Describe(const Failure failure);

    private:
        // The largest atlas side for the size, set by Open.
        int limit = 0;
        void* library = nullptr;
        void* face = nullptr;
        std::vector<unsigned char> bytes;
    };
}
