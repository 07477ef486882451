#pragma once

#include <map>

namespace Veltrane
{
    class Bank;
    class Character;

    // Packs a font's glyphs into one square RGBA image, in rows, highest code first,
    // with one empty pixel between neighbours, doubling the side from 128 until every
    // glyph fits or the side passes the largest one for the font's size.
    class GlyphAtlas
    {
    public:
        // The largest side any atlas may grow to.
        static const int MaxSide = 16384;

        int packx = 0;
        int packy = 0;
        int packrow = 0;
        // The side of the atlas; 0 when the glyphs do not fit the largest one.
        int side = 0;
        // The largest side for the font's size.
        const int largest;

        // For a font of the size in points.
        explicit GlyphAtlas(const int size);

        // Counts the glyph's pixels; false once those counted cover more than the largest
        // atlas, which no packing of them can then fit.
        bool Take(const Character& glyph);
        // Places every glyph and sets its atlas corner and texture coordinates.
        bool Pack(const std::map<int, Character*>& characters);
        // The atlas's pixels, side x side x 4 bytes: white with the coverage in alpha, or
        // for LCD fonts the three stored sub-pixel bytes and an opaque alpha.
        Bank* Fill(const std::map<int, Character*>& characters, const bool lcd) const;

        // The largest side for a font of the size in points: room for an ordinary face's
        // glyph set at that size, and a bound on the time and memory a damaged face,
        // whose glyphs may claim any extent, costs.
        static int LargestSide(const int size);

    private:
        long long taken = 0;

        bool TryPack(const std::map<int, Character*>& characters);
    };
}
