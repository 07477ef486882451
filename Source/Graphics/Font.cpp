/*
 * Reads a font through a FreeType face, rasterises a fixed set of printable ASCII glyphs, packs
 * them into one RGBA atlas texture, and draws text as one quad per byte. Loading by path checks
 * the driver's asset cache under a lowercased path|size|style|family key, and the key's original
 * text is kept in path, which Reload splits back into its fields. Reading runs Reload, ReadFace,
 * LoadGlyphSet and then BuildAtlas. The face pointer is set only while glyphs are rasterised.
 * Reset drops the atlas and every glyph before each read and again after a failed one.
 */
#include "Graphics/Font.h"

#include "Foundation/Bank.h"
#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Graphics/Character.h"
#include "Graphics/FontFace.h"
#include "Graphics/GlyphAtlas.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Texture.h"

namespace Veltrane
{
    // These definitions give the in-class constants storage in case they are bound by reference.
    const int Font::Pixel;
    const int Font::Smooth;
    const int Font::LCD;
    const int Font::English;

    namespace
    {
        std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

        // Every printable character and the tab, in the order they are rasterised.
        const char GlyphSet[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890"
                                "-=!@#$%^&*()_+[]\\{}|;':\",./<>?\t`~";

        // The code of the glyph whose rasterised height becomes the font's height.
        const int CapitalM = 77;
    }

    Font::~Font()
    {
        // Reset releases the atlas texture and deletes every glyph record.
        Reset();
        PrintDeleting("Deleting font ");
    }

    Font* Font::Make(const int size, const int style, const int family)
    {
        Font* const font = new Font;
        // The font is bound to the driver that is current at creation; DrawText draws through it,
        // and Context::SetFont refuses fonts bound to another driver.
        font->driver = GraphicsDriver::GetCurrent();
        font->size = size;
        font->style = style;
        font->family = family;
        return font;
    }

    Font* Font::Load(const std::string& path, const int size, const int style, const int family, const int flags)
    {
        GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
        // The atlas is a texture of the driver: nothing can be rasterised without one.
        if (!graphics) return nullptr;
        const std::string real = FileSystem::RealPath(path);
        // If RealPath gives "/Fonts/Arial.ttf", size 12, Smooth style and English family give
        // "/Fonts/Arial.ttf|12|1|0", lowered to "/fonts/arial.ttf|12|1|0" for the key.
        const std::string keytext = real + "|" + String(size) + "|" + String(style) + "|" + String(family);
        const std::string key = String::Lower(keytext);
        // Unmanaged fonts skip both the cache lookup and the cache insert.
        const bool managed = (flags & Unmanaged) == 0;
        const std::string failure = "Error: Failed to load font " + Quoted(real);
        bool other = false;
        // A cache hit adds a reference for the caller.
        if (Font* const cached = managed ? Cached<Font>(graphics, key, other) : nullptr)
        {
            cached->AddRef();
            return cached;
        }
        // When Cached sets the other flag, the load fails without reading the file.
        if (other)
        {
            System::Print(failure);
            return nullptr;
        }
        Font* const font = Make(size, style, family);
        // The key text before lowering is kept, so Reload can split it back into the file, size,
        // style and family.
        font->path = keytext;
        // With CreateNew, a font whose read failed is still returned, and cached if managed, empty
        // and without a texture.
        if (font->Reload(flags) || (flags & CreateNew) != 0)
        {
            if (managed) font->Cache(graphics, key);
            return font;
        }
        System::Print(failure);
        font->path.clear();
        font->Release();
        return nullptr;
    }

    Font* Font::Load(Stream* stream, const int size, const int style, const int family, const int flags)
    {
        // A stream font has no path, so a later Reload by path returns false for it.
        if (!stream || !GraphicsDriver::GetCurrent()) return nullptr;
        Font* const font = Make(size, style, family);
        if (font->Reload(stream, flags)) return font;
        font->Release();
        return nullptr;
    }

    bool Font::Reload(const int flags)
    {
        // The check comes before Reset, so a font without a path keeps its glyphs.
        if (path.empty()) return false;
        Reset();
        const std::vector<std::string> parts = String::Split(path, "|");
        // Reset has already emptied the font when a malformed path makes this fail.
        if (parts.size() < 4) return false;
        System::Print("Loading font " + Quoted(parts[0]) + " (" + parts[1] + ", " + parts[2] + ", " + parts[3] + ")...");
        const std::string real = FileSystem::RealPath(parts[0]);
        Stream* const stream = FileSystem::ReadFile(real);
        if (!stream)
        {
            System::Print("Failed to read file " + Quoted(real) + ".");
            return false;
        }
        // The stream is deleted after reading, whatever the result.
        const bool loaded = Reload(stream, flags);
        delete stream;
        return loaded;
    }

    bool Font::Reload(Stream* stream, const int)
    {
        if (!stream) return false;
        Reset();
        const bool loaded = ReadFace(*stream);
        delete face;
        face = nullptr;
        // A failure partway can leave glyphs behind; this Reset empties them and clears the
        // loading flag that ReadFace left set.
        if (!loaded) Reset();
        return loaded;
    }

    bool Font::ReadFace(Stream& stream)
    {
        FontFace session;
        const FontFace::Failure failure = session.Open(stream, size);
        loading = true;
        // A face that opens correctly is still refused for any family other than English, and is
        // reported as a face failure.
        if (failure == FontFace::None && family != English)
        {
            System::Print(FontFace::Describe(FontFace::Face));
            return false;
        }
        if (failure != FontFace::None)
        {
            System::Print(FontFace::Describe(failure));
            return false;
        }
        // The face pointer refers to the local session only while glyphs are rasterised and is
        // nulled before the session goes out of scope.
        face = &session;
        LoadGlyphSet();
        // This is read after LoadGlyphSet, which clears it, so the new face's flag is the one
        // kept.
        vertical = session.Vertical();
        face = nullptr;
        if (!BuildAtlas())
        {
            System::Print(FontFace::Describe(FontFace::Face));
            return false;
        }
        loading = false;
        return true;
    }

    void Font::LoadGlyphSet()
    {
        // A reload must not measure its glyphs by the face it replaces.
        vertical = false;
        // Glyphs that no atlas of the size can hold make the atlas fail; a damaged face
        // is not rasterised any further than that.
        GlyphAtlas room(size);
        for (const char* c = GlyphSet; *c; ++c)
        {
            const Character* const character = LoadChar(static_cast<unsigned char>(*c), false);
            // A glyph the face lacks is skipped and not counted against the atlas.
            if (character && !room.Take(*character)) return;
        }
    }

    Character* Font::LoadChar(const int code, const bool)
    {
        if (!face) return nullptr;
        Character* const character = face->Rasterize(code, style);
        if (!character) return nullptr;
        if (code == CapitalM) height = character->height;
        const auto it = characters.find(code);
        // A replaced glyph is deleted, so the map stays the only owner of each record.
        if (it != characters.end()) delete it->second;
        characters[code] = character;
        return character;
    }

    bool Font::BuildAtlas()
    {
        GlyphAtlas atlas(size);
        if (!atlas.Pack(characters)) return false;
        // The packer's cursor is copied out, so the font keeps the position where packing stopped.
        packx = atlas.packx;
        packy = atlas.packy;
        packrow = atlas.packrow;
        // The old atlas's reference is dropped before the new atlas replaces it.
        if (texture) texture->Release();
        texture = Texture::Create(atlas.side, atlas.side, Texture::RGBA, 0, 1, 0);
        Debug::Assert(texture != nullptr, "Assert failed.");
        // Only the Smooth style gets smooth filtering; Pixel and LCD fonts use pixel filtering.
        texture->SetFilter(style == Smooth ? Texture::Smooth : Texture::Pixel);
        // Fill returns a new bank, which is deleted right after the upload.
        Bank* const pixels = atlas.Fill(characters, style == LCD);
        texture->SetPixels(pixels->buf, 0, 0, 0);
        delete pixels;
        return true;
    }

    void Font::DrawText(const std::string& text, const float x, const float y, const float spacing)
    {
        // A font kept after a failed load has nothing to draw with.
        if (!texture) return;
        GraphicsDriver* const graphics = static_cast<GraphicsDriver*>(driver);
        if (!graphics) return;
        // With an advance of 7 and a spacing of 1.5, the pen moves 10.5.
        const float factor = spacing == 0 ? 1 : spacing;
        texture->Bind(0);
        graphics->BeginChars(x, y, style == LCD ? 1 : 0);
        float pen = 0;
        for (const char byte : text)
        {
            // Each byte is looked up as a plain char, so bytes above 127 on a signed-char platform
            // never match; an unknown code draws nothing and does not move the pen.
            const auto it = characters.find(static_cast<int>(byte));
            if (it == characters.end()) continue;
            const Character& g = *it->second;
            const float w = static_cast<float>(g.width);
            const float h = static_cast<float>(g.height);
            // Horizontal text aligns glyph tops to the M height: in a font of height 9, a glyph
            // with bearingy 9 is drawn at row 0 below y, and one with bearingy 6 three rows lower.
            // Vertical faces move the pen down the column but still advance by the horizontal
            // advance.
            if (vertical)
                graphics->DrawChar(static_cast<float>(height) + x - static_cast<float>(g.bearingx),
                    pen + static_cast<float>(g.bearingy), w, h, g.texcoords);
            else
                graphics->DrawChar(pen + static_cast<float>(g.bearingx), static_cast<float>(height - g.bearingy), w, h,
                    g.texcoords);
            pen += static_cast<float>(g.advance) * factor;
        }
        graphics->EndChars();
    }

    // No spacing factor applies here, so the result matches DrawText only at spacing 0 or 1.
    int Font::GetTextWidth(const std::string& text)
    {
        int width = 0;
        for (const char byte : text)
        {
            const auto it = characters.find(static_cast<int>(byte));
            if (it != characters.end()) width += it->second->advance;
        }
        return width;
    }

    int Font::GetHeight() { return height; }

    Texture* Font::GetTexture() { return texture; }

    // Size, style, height and the pack cursor are kept as they were; only the atlas, the glyphs
    // and the loading flag are cleared.
    void Font::Reset()
    {
        loading = false;
        if (texture) texture->Release();
        texture = nullptr;
        for (auto& entry : characters) delete entry.second;
        characters.clear();
    }

    Asset* Font::Copy()
    {
        // The copy shares the driver but gets no path, so it is outside the cache, and a Reload of
        // it by path returns false.
        Font* const copy = new Font;
        copy->driver = driver;
        copy->height = height;
        copy->loading = loading;
        copy->packx = packx;
        copy->packy = packy;
        copy->packrow = packrow;
        copy->style = style;
        copy->size = size;
        copy->vertical = vertical;
        // A font kept after a failed load has no atlas to copy.
        if (texture) copy->texture = static_cast<Texture*>(texture->Copy());
        // Each glyph is deep-copied, so the two fonts never delete the same record.
        for (const auto& entry : characters) copy->characters[entry.first] = entry.second->Copy();
        return copy;
    }

    std::string Font::GetClassName() { return "Font"; }
}
