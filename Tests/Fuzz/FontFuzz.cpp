// Reads an arbitrary byte string as a font file from a stream, as a font's load does:
// the face at a small and a large size in each style, every glyph of the glyph set, and
// the atlas packed and filled. Only the GPU upload is left out. Any fatal error or read
// outside a glyph bitmap or the atlas ends the process, which the fuzzer counts as a
// failure; so does an input slower or larger than the largest atlas for each size lets
// a load be (the limits scripts/fuzz.sh gives it).
#include <cstdint>
#include <cstring>
#include <map>

#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Graphics/Character.h"
#include "Graphics/FontFace.h"
#include "Graphics/GlyphAtlas.h"

using namespace Veltrane;

namespace
{
    void Rasterize(const uint8_t* data, const size_t size, const int points, const int style)
    {
        Bank* const bank = Bank::Create(static_cast<int>(size));
        if (size > 0) std::memcpy(bank->buf, data, size);
        BankStream* const stream = BankStream::Create(bank, true);
        FontFace face;
        std::map<int, Character*> characters;
        GlyphAtlas atlas(points);
        if (face.Open(*stream, points) == FontFace::None)
        {
            for (int code = 9; code < 127; ++code)
            {
                if (code > 9 && code < 32) continue;
                Character* const character = face.Rasterize(code, style);
                if (!character) continue;
                characters[code] = character;
                // As a font's load, which stops where no atlas could hold the glyphs.
                if (!atlas.Take(*character)) break;
            }
            if (atlas.Pack(characters))
            {
                // Every glyph inside the atlas.
                for (const auto& entry : characters)
                {
                    const Character& g = *entry.second;
                    if (g.atlasx + g.width > atlas.side || g.atlasy + g.height > atlas.side) __builtin_trap();
                }
                delete atlas.Fill(characters, style == 2);
            }
        }
        for (auto& entry : characters) delete entry.second;
        delete stream;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    for (int style = 0; style < 3; ++style) Rasterize(data, size, 12, style);
    Rasterize(data, size, 200, 1);
    return 0;
}
