/*
 * Tests font loading and text drawing: a glyph atlas in each style, the cache key, log lines,
 * atlas growth and its limits, copies, the context's default font and the statistics lines.
 * FaceBytes reads the default face into memory and damages it in place. It finds tables through
 * the font directory, maps a character to a glyph through the cmap, and finds that glyph's outline
 * through loca. A test edits the bytes, writes them into the fixture's folder as a new font, and
 * compares how that loads with the sound face. ExpectPackedApart is the shared check that every
 * glyph has its own region of the atlas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Graphics/Character.h"
#include "Graphics/Font.h"
#include "Graphics/OpenGL2/DrawingFixture.h"
#include "Graphics/Texture.h"
#include "Support/LogCapture.h"
#include "Support/TempFolder.h"

using namespace Veltrane;

namespace
{
    // The default face's bytes, to be damaged in place as a file can be: big-endian
    // numbers at offsets into its tables.
    class FaceBytes
    {
    public:
        std::string bytes = VeltraneTest::ReadFile(VELTRANE_DEFAULT_FONT);

        unsigned Get16(const size_t at) const
        {
            // Reads two bytes as an unsigned big-endian value; at() throws on an offset past the
            // end instead of reading beyond the file.
            return static_cast<unsigned char>(bytes.at(at)) << 8 | static_cast<unsigned char>(bytes.at(at + 1));
        }
        // Joins two 16-bit halves, high half first: bytes 00 01 00 20 give 0x10020.
        size_t Get32(const size_t at) const { return static_cast<size_t>(Get16(at)) << 16 | Get16(at + 2); }
        void Set16(const size_t at, const unsigned value)
        {
            bytes.at(at) = static_cast<char>(value >> 8);
            bytes.at(at + 1) = static_cast<char>(value);
        }

        size_t Table(const std::string& tag) const
        {
            // The directory's table count is at offset 4, and its 16-byte records begin at 12,
            // each with a 4-byte tag first and the table's offset at +8.
            for (size_t entry = 12; entry < 12 + 16 * Get16(4); entry += 16)
                if (bytes.compare(entry, 4, tag) == 0) return Get32(entry + 8);
            throw std::runtime_error("no table " + tag);
        }

        // Through the segments of the Unicode subtable of segment mapping (format 4).
        unsigned GlyphIndex(const unsigned code) const
        {
            const size_t cmap = Table("cmap");
            // Each 8-byte encoding record holds a platform, an encoding and a subtable offset
            // measured from the cmap's start.
            for (size_t record = cmap + 4; record < cmap + 4 + 8 * Get16(cmap + 2); record += 8)
            {
                const size_t subtable = cmap + Get32(record + 4);
                // Only platform 3, encoding 1, format 4 is searched; other subtables are skipped.
                if (Get16(record) != 3 || Get16(record + 2) != 1 || Get16(subtable) != 4) continue;
                // The subtable stores twice the segment count. A stored 8 means 4 segments, end
                // codes at +14, and start codes after a 2-byte pad, at ends + 2*4 + 2.
                const unsigned segments = Get16(subtable + 6) / 2;
                const size_t ends = subtable + 14;
                for (unsigned i = 0; i < segments; ++i)
                {
                    const size_t start = ends + 2 * segments + 2 + 2 * i;
                    // Segments are tried in order, so the first one whose start..end covers the
                    // code decides.
                    if (code > Get16(ends + 2 * i) || code < Get16(start)) continue;
                    const size_t delta = start + 2 * segments;
                    const size_t range = delta + 2 * segments;
                    // A zero range offset means the delta applies to the code itself. Otherwise
                    // the offset counts bytes from its own slot to the glyph array entry for this
                    // code.
                    const unsigned mapped = Get16(range) == 0 ? code : Get16(range + Get16(range) + 2 * (code - Get16(start)));
                    // Glyph 0 stays 0; any other index has the delta added modulo 65536.
                    return mapped == 0 ? 0 : (mapped + Get16(delta)) & 0xFFFF;
                }
            }
            throw std::runtime_error("no glyph for " + std::to_string(code));
        }

        // Where the glyph's outline starts, by the short or long offsets of loca.
        size_t Glyph(const unsigned index) const
        {
            const size_t loca = Table("loca");
            // A zero format field in head selects short loca entries, which store half the offset
            // and so are doubled. Otherwise entries are 32-bit byte offsets.
            const size_t offset = Get16(Table("head") + 50) == 0 ? 2 * Get16(loca + 2 * index) : Get32(loca + 4 * index);
            return Table("glyf") + offset;
        }
    };
}

class FontTest : public VeltraneTest::DrawingFixture
{
protected:
    // The log and the cache key use the resolved path, so expectations are built from it.
    std::string Real() { return FileSystem::RealPath("Fonts/Arial.ttf"); }

    // Compares every pair of glyph rectangles, 4465 pairs for 95 characters. Shared edges pass
    // because the comparisons use <=.
    static void ExpectPackedApart(Font* font)
    {
        const auto& characters = font->characters;
        for (auto a = characters.begin(); a != characters.end(); ++a)
        {
            const Vec4& r = a->second->texcoords;
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.z <= 1 && r.w <= 1 && r.x <= r.z && r.y <= r.w) << a->first;
            for (auto b = std::next(a); b != characters.end(); ++b)
            {
                const Vec4& s = b->second->texcoords;
                const bool apart = r.z <= s.x || s.z <= r.x || r.w <= s.y || s.w <= r.y;
                EXPECT_TRUE(apart) << a->first << " and " << b->first;
            }
        }
    }
};

TEST_F(FontTest, LoadsThePrintableCharactersIntoOneAtlas)
{
    VeltraneTest::LogCapture log;
    Font* const font = Font::Load("Fonts/Arial.ttf", 12);
    ASSERT_NE(font, nullptr);
    // A load logs exactly one line when it succeeds.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Loading font \"" + Real() + "\" (12, 1, 0)..."}));
    EXPECT_EQ(font->GetPath(), Real() + "|12|1|0");
    EXPECT_EQ(font->GetClassName(), "Font");
    // Every printable character and the tab the face has a glyph for.
    EXPECT_EQ(font->characters.count('A'), 1u);
    EXPECT_EQ(font->characters.count('~'), 1u);
    // A code outside the printable range gets no character.
    EXPECT_EQ(font->characters.count(200), 0u);
    EXPECT_EQ(font->characters.size(), 95u);
    // 12 points at 96 dots per inch: the capital M is 12 pixels high.
    EXPECT_EQ(font->GetHeight(), font->characters.at('M')->height);
    EXPECT_GE(font->GetHeight(), 11);
    EXPECT_LE(font->GetHeight(), 12);
    EXPECT_FALSE(font->loading);
    ASSERT_NE(font->GetTexture(), nullptr);
    EXPECT_EQ(font->GetTexture()->GetWidth(), 128);
    EXPECT_EQ(font->GetTexture()->GetFilter(), Texture::Smooth);
    ExpectPackedApart(font);
    EXPECT_EQ(font->GetTextWidth(""), 0);
    // Byte 200 has no character, so it adds nothing: the width is two H advances.
    EXPECT_EQ(font->GetTextWidth("HH\xC8"), 2 * font->characters.at('H')->advance);
    font->Release();
    // Release of the last reference deletes the font and logs the full cache key.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Deleting font \"" + Real() + "|12|1|0\""}));
}

TEST_F(FontTest, IsCachedByPathSizeStyleAndFamily)
{
    Font* const first = Font::Load("Fonts/Arial.ttf", 12);
    // A path that differs only in letter case still finds the cached font, and the returned font
    // counts a second reference.
    Font* const again = Font::Load("fonts/ARIAL.ttf", 12, Font::Smooth, Font::English, 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->GetRefCount(), 2);
    Font* const larger = Font::Load("Fonts/Arial.ttf", 13);
    EXPECT_NE(larger, first);
    Font* const pixel = Font::Load("Fonts/Arial.ttf", 12, Font::Pixel);
    EXPECT_NE(pixel, first);
    // The last argument is part of the key: Unmanaged gives a separate font even with every other
    // argument equal.
    Font* const unmanaged = Font::Load("Fonts/Arial.ttf", 12, Font::Smooth, Font::English, Asset::Unmanaged);
    EXPECT_NE(unmanaged, first);
    // Each Load result is released once, including the duplicate reference.
    for (Font* const font : {first, again, larger, pixel, unmanaged}) font->Release();
}

TEST_F(FontTest, LargeSizesGrowTheAtlasAroundEveryGlyph)
{
    // The default face takes the largest atlas its size allows at 200 points, and at
    // 400 (in its widest style alone, as that atlas is large).
    const struct
    {
        int size;
        int style;
        int side;
    } cases[] = {{200, Font::Pixel, 2048}, {200, Font::Smooth, 2048}, {200, Font::LCD, 2048}, {400, Font::LCD, 4096}};
    for (const auto& c : cases)
    {
        Font* const font = Font::Load("Fonts/Arial.ttf", c.size, c.style);
        ASSERT_NE(font, nullptr) << c.size << ", " << c.style;
        EXPECT_EQ(font->characters.size(), 95u) << c.size << ", " << c.style;
        EXPECT_EQ(font->GetTexture()->GetWidth(), c.side) << c.size << ", " << c.style;
        // Only the Smooth style samples its atlas smoothly; Pixel and LCD take the Pixel filter.
        EXPECT_EQ(font->GetTexture()->GetFilter(), c.style == Font::Smooth ? Texture::Smooth : Texture::Pixel);
        ExpectPackedApart(font);
        font->Release();
    }
}

TEST_F(FontTest, AGlyphLargerThanTheLargestAtlasOfTheSizeIsLeftOut)
{
    // The W made over into two I's 32767 units apart: 4266 pixels across at 200 points,
    // where no atlas may be larger than 2048, and 256 at 12.
    FaceBytes face;
    const unsigned index = face.GlyphIndex('W');
    const size_t w = face.Glyph(index);
    const unsigned i = face.GlyphIndex('I');
    // No contours but components, then two of them: offsets in words, the first with
    // more to come.
    const unsigned composite[] = {0xFFFF, 0, 0, 0, 0, 0x23, i, 0, 0, 0x03, i, 0x7FFF, 0x7FFF};
    // The gap up to the next glyph's loca offset must hold the 26 bytes written next, or the edit
    // would overwrite that glyph's outline.
    ASSERT_GE(face.Glyph(index + 1) - w, 2 * std::size(composite));
    for (size_t k = 0; k < std::size(composite); ++k) face.Set16(w + 2 * k, composite[k]);
    folder.Write("Fonts/Damaged.ttf", face.bytes);
    // Each style loads the sound face too, as a reference for every glyph except W.
    for (const int style : {Font::Pixel, Font::Smooth, Font::LCD})
    {
        Font* const sound = Font::Load("Fonts/Arial.ttf", 200, style);
        Font* const damaged = Font::Load("Fonts/Damaged.ttf", 200, style);
        ASSERT_NE(damaged, nullptr) << style;
        EXPECT_EQ(damaged->characters.count('W'), 0u) << style;
        EXPECT_EQ(damaged->characters.size(), 94u) << style;
        // Every other glyph as the sound face has it.
        for (const auto& entry : damaged->characters)
        {
            const Character& g = *entry.second;
            const Character& s = *sound->characters.at(entry.first);
            EXPECT_EQ(std::make_tuple(g.width, g.height, g.bearingx, g.bearingy, g.advance),
                std::make_tuple(s.width, s.height, s.bearingx, s.bearingy, s.advance))
                << style << ": " << entry.first;
        }
        EXPECT_EQ(damaged->GetHeight(), sound->GetHeight()) << style;
        // Dropping W keeps the atlas at 2048 rather than failing the load.
        EXPECT_EQ(damaged->GetTexture()->GetWidth(), 2048) << style;
        sound->Release();
        damaged->Release();
    }
    Font* const small = Font::Load("Fonts/Damaged.ttf", 12);
    ASSERT_NE(small, nullptr);
    // At 12 points the oversized W fits and is kept, and the check that nothing overlaps covers it
    // as well.
    EXPECT_GT(small->characters.at('W')->width, 256);
    ExpectPackedApart(small);
    small->Release();
}

TEST_F(FontTest, GlyphsThatNoAtlasOfTheSizeCanHoldFailTheLoad)
{
    // A quarter of the units per em makes every glyph four times as large: each well
    // inside the largest atlas at 200 points, all of them many times over it.
    FaceBytes face;
    const size_t head = face.Table("head");
    // Offset 18 of head holds units per em; dividing it by 4 makes every outline four times larger
    // at a given point size.
    face.Set16(head + 18, face.Get16(head + 18) / 4);
    folder.Write("Fonts/Damaged.ttf", face.bytes);
    const std::string real = FileSystem::RealPath("Fonts/Damaged.ttf");
    VeltraneTest::LogCapture log;
    for (const int style : {Font::Pixel, Font::Smooth, Font::LCD})
    {
        EXPECT_EQ(Font::Load("Fonts/Damaged.ttf", 200, style), nullptr) << style;
        // Take clears the capture, so each style's three lines are compared alone.
        EXPECT_EQ(log.Take(), (std::vector<std::string>{
            "Loading font \"" + real + "\" (200, " + std::to_string(style) + ", 0)...",
            "Error: Failed to load font.",
            "Error: Failed to load font \"" + real + "\"",
        })) << style;
    }
    // At 12 points they fit an atlas of 512.
    Font* const small = Font::Load("Fonts/Damaged.ttf", 12);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->characters.size(), 95u);
    EXPECT_EQ(small->GetTexture()->GetWidth(), 512);
    small->Release();
}

TEST_F(FontTest, TheAtlasHoldsEachStylesCoverage)
{
    for (const int style : {Font::Pixel, Font::Smooth, Font::LCD})
    {
        Font* const font = Font::Load("Fonts/Arial.ttf", 24, style);
        ASSERT_NE(font, nullptr);
        Texture* const atlas = font->GetTexture();
        const int side = atlas->GetWidth();
        std::vector<unsigned char> pixels(static_cast<size_t>(side * side * 4));
        atlas->GetPixels(reinterpret_cast<char*>(pixels.data()));
        const Character& g = *font->characters.at('W');
        const int bytes = style == Font::LCD ? 3 : 1;
        // LCD glyphs keep three bytes per pixel; the other styles keep one.
        ASSERT_EQ(g.pixels->GetSize(), g.width * g.height * bytes);
        int inked = 0;
        for (int y = 0; y < g.height; ++y)
        {
            for (int x = 0; x < g.width; ++x)
            {
                // The atlas is read as RGBA rows of side texels, offset by the glyph's atlas
                // position.
                const unsigned char* const texel = &pixels[4 * ((g.atlasx + x) + (g.atlasy + y) * side)];
                const unsigned char* const stored =
                    reinterpret_cast<const unsigned char*>(g.pixels->buf) + (x + y * g.width) * bytes;
                if (style == Font::LCD)
                {
                    // Opaque, with the inverted sub-pixel coverage in the colours.
                    EXPECT_EQ(texel[3], 255);
                    EXPECT_TRUE(std::equal(stored, stored + 3, texel));
                    // LCD coverage is stored inverted, so a byte below 255 marks ink.
                    inked += stored[0] < 255;
                    continue;
                }
                EXPECT_EQ(texel[0], 255);
                // Non-LCD styles keep red at 255 and put the coverage in alpha.
                EXPECT_EQ(texel[3], stored[0]);
                if (style == Font::Pixel)
                {
                    // Pixel style renders without antialiasing, so coverage is all or nothing.
                    EXPECT_TRUE(stored[0] == 0 || stored[0] == 255);
                }
                inked += stored[0] > 0;
            }
        }
        EXPECT_GT(inked, 0) << style;
        // For LCD glyphs the bitmap's width counts each pixel's three sub-pixels once.
        EXPECT_LT(g.width, 2 * font->GetHeight()) << style;
        font->Release();
    }
}

TEST_F(FontTest, TextLiesInsideItsWidthAndHeight)
{
    // In each style, through its own shader.
    for (const int style : {Font::Smooth, Font::Pixel, Font::LCD})
    {
        Blank();
        Font* const styled = Font::Load("Fonts/Arial.ttf", 12, style);
        const int x = 10;
        const int y = 8;
        const int width = styled->GetTextWidth("HHH");
        const int height = styled->GetHeight();
        // Blend mode 1 is set before each draw, so glyph edges blend the same way in every style.
        context->SetBlendMode(1);
        styled->DrawText("HHH", x, y, 0);
        const std::vector<int> red = Red();
        int inked = 0;
        for (int py = 0; py < Height; ++py)
        {
            for (int px = 0; px < Width; ++px)
            {
                // Every lit pixel must fall inside the box that GetTextWidth and GetHeight report
                // at the pen position.
                if (!red[py * Width + px]) continue;
                ++inked;
                EXPECT_TRUE(px >= x && px < x + width && py >= y && py < y + height) << style << ": " << px << ", " << py;
            }
        }
        // Three H's put ink in well over three pixels per line of height, so a sparse or missing
        // draw fails here.
        EXPECT_GT(inked, 3 * height) << style << "\n" << Picture(red);
        styled->Release();
    }
    Font* const font = Font::Load("Fonts/Arial.ttf", 12);
    // Spacing 2 doubles the gaps between pen positions but not the glyphs.
    Blank();
    font->DrawText("HH", 0, 0, 2);
    const std::vector<int> spaced = Red();
    const int advance = font->characters.at('H')->advance;
    int right = 0;
    for (int i = 0; i < Width * Height; ++i)
        if (spaced[i]) right = std::max(right, i % Width);
    // With an advance of 9 the second H starts at 18, so its rightmost ink lies at 18 or beyond
    // and below 27.
    EXPECT_GE(right, 2 * advance);
    EXPECT_LT(right, 3 * advance);
    font->Release();
}

TEST_F(FontTest, FailuresSayWhatFailed)
{
    VeltraneTest::LogCapture log;
    const std::string missing = FileSystem::RealPath("Fonts/None.ttf");
    EXPECT_EQ(Font::Load("Fonts/None.ttf", 12), nullptr);
    // Family 1 fails for the default face and logs the same generic error as a file that is not a
    // font.
    EXPECT_EQ(Font::Load("Fonts/Arial.ttf", 12, Font::Smooth, 1), nullptr);
    folder.Write("Fonts/Text.ttf", "not a font");
    EXPECT_EQ(Font::Load("Fonts/Text.ttf", 12), nullptr);
    const std::string text = FileSystem::RealPath("Fonts/Text.ttf");
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
        "Loading font \"" + missing + "\" (12, 1, 0)...",
        "Failed to read file \"" + missing + "\".",
        "Error: Failed to load font \"" + missing + "\"",
        "Loading font \"" + Real() + "\" (12, 1, 1)...",
        "Error: Failed to load font.",
        "Error: Failed to load font \"" + Real() + "\"",
        "Loading font \"" + text + "\" (12, 1, 0)...",
        "Error: Failed to load font.",
        "Error: Failed to load font \"" + text + "\"",
    }));
    // No stream at all, and a stream of no font.
    EXPECT_EQ(Font::Load(static_cast<Stream*>(nullptr), 12), nullptr);
    Bank* const bank = Bank::Create(16);
    std::fill(bank->buf, bank->buf + 16, 'x');
    BankStream* const stream = BankStream::Create(bank, true);
    EXPECT_EQ(Font::Load(stream, 12), nullptr);
    // The 16 bytes of x are no font; the stream is deleted by the test after the failed load.
    delete stream;
}

TEST_F(FontTest, AFontKeptAfterAFailedLoadHasNothingToDraw)
{
    // With CreateNew a failed load still returns a font, but one with no atlas and no characters.
    Font* const font = Font::Load("Fonts/None.ttf", 12, Font::Smooth, Font::English, Asset::CreateNew);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetTexture(), nullptr);
    EXPECT_TRUE(font->characters.empty());
    font->DrawText("HHH", 0, 0, 1);
    ExpectLit([](int, int) { return false; }, "nothing drawn");
    // A copy of the empty font is empty as well, with no atlas.
    Font* const copy = static_cast<Font*>(font->Copy());
    EXPECT_EQ(copy->GetTexture(), nullptr);
    copy->Release();
    font->Release();
}

TEST_F(FontTest, CopiesHaveTheirOwnAtlasAndGlyphs)
{
    Font* const font = Font::Load("Fonts/Arial.ttf", 12);
    Font* const copy = static_cast<Font*>(font->Copy());
    // A copy has an empty path and a separate atlas and glyph objects, yet measures text the same
    // way.
    EXPECT_EQ(copy->GetPath(), "");
    EXPECT_NE(copy->GetTexture(), font->GetTexture());
    ASSERT_NE(copy->GetTexture(), nullptr);
    EXPECT_EQ(copy->characters.size(), font->characters.size());
    EXPECT_NE(copy->characters.at('a'), font->characters.at('a'));
    EXPECT_EQ(copy->GetTextWidth("abc"), font->GetTextWidth("abc"));
    EXPECT_EQ(copy->GetHeight(), font->GetHeight());
    copy->Release();
    font->Release();
}

TEST_F(FontTest, TheContextsFontIsTheDefaultUntilSet)
{
    // The context loads its default font on demand, as the 12-point default face, and holds the
    // only reference.
    Font* const font = context->GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetPath(), Real() + "|12|1|0");
    EXPECT_EQ(context->GetFont(), font);
    EXPECT_EQ(font->GetRefCount(), 1);
    context->SetFont(font);
    // Setting the font it already holds does not add a reference.
    EXPECT_EQ(font->GetRefCount(), 1);
    Font* const large = Font::Load("Fonts/Arial.ttf", 20);
    context->SetFont(large);
    EXPECT_EQ(context->GetFont(), large);
    EXPECT_EQ(large->GetRefCount(), 2);
    // The context keeps its own reference, so this release leaves the larger font in use for the
    // drawing below.
    large->Release();
    // Text through the context lands where the font puts it.
    context->DrawText("HHH", 5, 5);
    const std::vector<int> red = Red();
    EXPECT_GT(std::count_if(red.begin(), red.end(), [](int v) { return v > 0; }), 10);
}

TEST_F(FontTest, TheDefaultFontIsTriedAgainWhileMissing)
{
    std::filesystem::remove(folder / "Fonts/Arial.ttf");
    context->DrawText("HHH", 5, 5);
    // When the default file is missing, drawing leaves the font unset and draws nothing. The next
    // draw tries the load again and succeeds once the file is back.
    EXPECT_EQ(context->GetFont(), nullptr);
    ExpectLit([](int, int) { return false; }, "no text without a font");
    std::filesystem::copy_file(VELTRANE_DEFAULT_FONT, folder / "Fonts/Arial.ttf");
    context->DrawText("HHH", 5, 5);
    EXPECT_NE(context->GetFont(), nullptr);
    const std::vector<int> red = Red();
    EXPECT_GT(std::count_if(red.begin(), red.end(), [](int v) { return v > 0; }), 10);
}

TEST_F(FontTest, ANullFontIsFatal)
{
    // SetFont with a null font trips an assertion, which ends the child process with status 1.
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] { context->SetFont(nullptr); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "Error: Assert failed.\n");
}

namespace
{
    bool stats = false;
    // Always reports 120 polygons, but returns whether a world exists according to the stats flag.
    bool ReadStats(WorldStats& into)
    {
        into.polygons = 120;
        return stats;
    }
}

TEST_F(FontTest, StatisticsDrawALineUnderAnotherWhileThereIsAWorld)
{
    bool (*const previous)(WorldStats&) = Context::ReadWorldStats;
    // The reader is swapped for the stub, then restored at the end so later tests use the real
    // one.
    Context::ReadWorldStats = ReadStats;
    // Without a world: nothing drawn, blending all the same.
    stats = false;
    context->DrawStats(2, 1.7f);
    // Blend mode 1 is left on whether or not any statistics are drawn.
    EXPECT_EQ(context->GetBlendMode(), 1);
    ExpectLit([](int, int) { return false; }, "no world");
    stats = true;
    context->SetBlendMode(0);
    context->DrawStats(2, 1.7f);
    EXPECT_EQ(context->GetBlendMode(), 1);
    const int height = context->GetFont()->GetHeight();
    const std::vector<int> red = Red();
    const auto inked = [&](const int top, const int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < Width; ++x)
                if (red[y * Width + x]) return true;
        return false;
    };
    // Lines at y = 1 and 1 + height + 2: "FPS: ..." and "120 polygons".
    EXPECT_FALSE(inked(0, 1)) << Picture(red);
    EXPECT_TRUE(inked(1, 1 + height)) << Picture(red);
    // The second line's range is clamped to the window height.
    EXPECT_TRUE(inked(3 + height, std::min(Height, 3 + 2 * height))) << Picture(red);
    Context::ReadWorldStats = previous;
}
