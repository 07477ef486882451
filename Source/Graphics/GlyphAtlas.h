#pragma once

#include <map>

namespace Veltrane
{
    class Bank;
    class Character;

    // Packs a font's glyphs into one square RGBA image, in rows, highest code first,
    // with one empty pixel between neighbours, doubling the side from 128 until every
    // glyph fits.
    class GlyphAtlas
    {
    public:
        // The largest side the atlas may grow to.
        static const int MaxSide = 16384;

        int packx = 0;
        int packy = 0;
        int packrow = 0;
        // The side of the atlas; 0 when the glyphs do not fit the largest one.
        int side = 0;

        // Places every glyph and sets its atlas corner and texture coordinates.
        bool Pack(const std::map<int, Character*>& characters);
        // The atlas's pixels, side x side x 4 bytes: white with the coverage in alpha, or
        // for LCD fonts the three stored sub-pixel bytes and an opaque alpha.
        Bank* Fill(const std::map<int, Character*>& characters, const bool lcd) const;

    private:
        bool TryPack(const std::map<int, Character*>& characters);
    };
}
