/*
 * Sizes and fills a glyph atlas for one font size. Take runs over the rasterised glyphs first and
 * gives up once their summed area passes the largest atlas allowed. Pack then tries square sides
 * from the smallest upward and stores a corner and texture coordinates in every Character. Fill
 * must come after a Pack that returned true, since it copies each glyph's pixels to the corner
 * that packing gave it.
 */
#include "Graphics/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Bank.h"
#include "Graphics/Character.h"

namespace Veltrane
{
    // The out-of-class definition lets MaxSide be bound to a reference, as std::min does with its
    // arguments.
    const int GlyphAtlas::MaxSide;

    namespace
    {
        const int SmallestSide = 128;
        // Any font up to 200 points may have the atlas the default face takes at 200
        // points; a larger one's grows with its size, by 7.68 ems on a side at 96 dots
        // per inch, a quarter more than the default face's glyph set takes at the sizes
        // that need more.
        const long long CommonSide = 2048;
        const long long CommonSize = 200;
    }

    GlyphAtlas::GlyphAtlas(const int size) : largest(LargestSide(size)) {}

    int GlyphAtlas::LargestSide(const int size)
    {
        long long largest = CommonSide;
        while (largest < MaxSide && largest * CommonSize < CommonSide * size) largest *= 2;
        return static_cast<int>(largest);
    }

    bool GlyphAtlas::Take(const Character& glyph)
    {
        // Widened before multiplying so that one glyph's area cannot overflow an int. The sum
        // carries over across calls.
        taken += static_cast<long long>(glyph.width) * glyph.height;
        return taken <= static_cast<long long>(largest) * largest;
    }

    bool GlyphAtlas::Pack(const std::map<int, Character*>& characters)
    {
        // Every side tried is 128 times a power of two, so the loop reaches largest itself before
        // stopping.
        for (side = SmallestSide; side <= largest; side *= 2)
            if (TryPack(characters)) return true;
        side = 0;
        return false;
    }

    bool GlyphAtlas::TryPack(const std::map<int, Character*>& characters)
    {
        // Each try starts again at the top-left corner, and every placement from a failed smaller
        // try is overwritten.
        packx = packy = packrow = 0;
        const float s = static_cast<float>(side);
        for (auto it = characters.rbegin(); it != characters.rend(); ++it)
        {
            Character& g = *it->second;
            if (packx + g.width > side)
            {
                packx = 0;
                // The new row starts one pixel below the tallest glyph of the row before. For
                // example, at side 128 a glyph 30 wide at packx 100 wraps, since 130 > 128.
                packy = packrow + 1;
                packrow = packy;
            }
            // A glyph wider than the atlas grows it as well as one that runs past its foot.
            if (g.width > side || packy + g.height > side) return false;
            g.atlasx = packx;
            g.atlasy = packy;
            g.texcoords.x = static_cast<float>(packx) / s;
            g.texcoords.y = static_cast<float>(packy) / s;
            g.texcoords.z = static_cast<float>(packx + g.width) / s;
            g.texcoords.w = static_cast<float>(packy + g.height) / s;
            packrow = std::max(packrow, packy + g.height);
            packx += g.width + 1;
        }
        return true;
    }

    Bank* GlyphAtlas::Fill(const std::map<int, Character*>& characters, const bool lcd) const
    {
        Bank* const bank = Bank::Create(side * side * 4);
        // Zeroed first, so the gaps between glyphs are fully transparent.
        std::memset(bank->buf, 0, static_cast<size_t>(bank->GetSize()));
        const int bytes = lcd ? 3 : 1;
        for (auto it = characters.rbegin(); it != characters.rend(); ++it)
        {
            const Character& g = *it->second;
            for (int y = 0; y < g.height; ++y)
            {
                for (int x = 0; x < g.width; ++x)
                {
                    unsigned char* const out =
                        reinterpret_cast<unsigned char*>(bank->buf) + 4 * ((g.atlasx + x) + (g.atlasy + y) * side);
                    const unsigned char* const in =
                        reinterpret_cast<const unsigned char*>(g.pixels->buf) + (x + y * g.width) * bytes;
                    if (lcd)
                    {
                        std::memcpy(out, in, 3);
                        out[3] = 255;
                    }
                    else
                    {
                        out[0] = out[1] = out[2] = 255;
                        out[3] = in[0];
                    }
                }
            }
        }
        return bank;
    }
}
