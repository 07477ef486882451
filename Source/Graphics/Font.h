#pragma once

#include <map>
#include <string>

#include "Assets/Asset.h"

namespace Veltrane
{
    class Character;
    class FontFace;
    class Stream;
    class Texture;

    // A font file rasterised once, at one size and style, into glyph records and one
    // RGBA atlas; drawing text draws one quad per character through the graphics
    // driver. Cached under path|size|style|family, so another size is another font.
    class Font : public Asset
    {
    public:
        static const int Pixel = 0;
        static const int Smooth = 1;
        static const int LCD = 2;
        static const int English = 0;

        // Counted; null until a load succeeds.
        Texture* texture = nullptr;
        // Only while loading.
        FontFace* face = nullptr;
        // The pixel height of the capital M; 0 when the face has none.
        int height = 0;
        bool loading = false;
        int packx = 0;
        int packy = 0;
        int packrow = 0;
        // Owned, by character code.
        std::map<int, Character*> characters;
        int style = Smooth;
        int size = 0;
        bool vertical = false;
        int family = English;

        ~Font() override;

        // Rasterises the glyph of the code and keeps it, replacing an earlier one; null
        // when the face cannot give it. The flag is not used.
        virtual Character* LoadChar(const int code, const bool flag);
        // False when the glyphs do not fit the largest atlas for the size.
        virtual bool BuildAtlas();
        // A spacing of 0 counts as 1; it multiplies the advances, not the glyphs.
        virtual void DrawText(const std::string& text, const float x, const float y, const float spacing);
        // The sum of the advances of the text's characters.
        virtual int GetTextWidth(const std::string& text);
        virtual int GetHeight();
        virtual Texture* GetTexture();
        virtual bool Reload(Stream* stream, const int flags);

        bool Reload(const int flags) override;
        void Reset() override;
        Asset* Copy() override;
        std::string GetClassName() override;

        // The cached font, or a new one read from the file; null when that fails unless
        // the flags hold Asset::CreateNew.
        static Font* Load(const std::string& path, const int size, const int style = Smooth, const int family = English,
            const int flags = 0);
        // A font read from an open stream, outside the cache; null when it cannot be read.
        static Font* Load(Stream* stream, const int size, const int style = Smooth, const int family = English,
            const int flags = 0);

    private:
        static Font* Make(const int size, const int style, const int family);
        bool ReadFace(Stream& stream);
        void LoadGlyphSet();
    };
}
