#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

using namespace Veltrane;

class FontTest : public VeltraneTest::DrawingFixture
{
protected:
    std::string Real() { return FileSystem::RealPath("Fonts/Arial.ttf"); }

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
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Loading font \"" + Real() + "\" (12, 1, 0)..."}));
    EXPECT_EQ(font->GetPath(), Real() + "|12|1|0");
    EXPECT_EQ(font->GetClassName(), "Font");
    // Every printable character and the tab the face has a glyph for.
    EXPECT_EQ(font->characters.count('A'), 1u);
    EXPECT_EQ(font->characters.count('~'), 1u);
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
    EXPECT_EQ(font->GetTextWidth("HH\xC8"), 2 * font->characters.at('H')->advance);
    font->Release();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Deleting font \"" + Real() + "|12|1|0\""}));
}

TEST_F(FontTest, IsCachedByPathSizeStyleAndFamily)
{
    Font* const first = Font::Load("Fonts/Arial.ttf", 12);
    Font* const again = Font::Load("fonts/ARIAL.ttf", 12, Font::Smooth, Font::English, 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->GetRefCount(), 2);
    Font* const larger = Font::Load("Fonts/Arial.ttf", 13);
    EXPECT_NE(larger, first);
    Font* const pixel = Font::Load("Fonts/Arial.ttf", 12, Font::Pixel);
    EXPECT_NE(pixel, first);
    Font* const unmanaged = Font::Load("Fonts/Arial.ttf", 12, Font::Smooth, Font::English, Asset::Unmanaged);
    EXPECT_NE(unmanaged, first);
    for (Font* const font : {first, again, larger, pixel, unmanaged}) font->Release();
}

TEST_F(FontTest, LargeSizesGrowTheAtlasAroundEveryGlyph)
{
    for (const int style : {Font::Pixel, Font::Smooth, Font::LCD})
    {
        Font* const font = Font::Load("Fonts/Arial.ttf", 200, style);
        ASSERT_NE(font, nullptr) << style;
        EXPECT_GT(font->GetTexture()->GetWidth(), 256) << style;
        EXPECT_EQ(font->GetTexture()->GetFilter(), style == Font::Smooth ? Texture::Smooth : Texture::Pixel);
        ExpectPackedApart(font);
        font->Release();
    }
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
        ASSERT_EQ(g.pixels->GetSize(), g.width * g.height * bytes);
        int inked = 0;
        for (int y = 0; y < g.height; ++y)
        {
            for (int x = 0; x < g.width; ++x)
            {
                const unsigned char* const texel = &pixels[4 * ((g.atlasx + x) + (g.atlasy + y) * side)];
                const unsigned char* const stored =
                    reinterpret_cast<const unsigned char*>(g.pixels->buf) + (x + y * g.width) * bytes;
                if (style == Font::LCD)
                {
                    // Opaque, with the inverted sub-pixel coverage in the colours.
                    EXPECT_EQ(texel[3], 255);
                    EXPECT_TRUE(std::equal(stored, stored + 3, texel));
                    inked += stored[0] < 255;
                    continue;
                }
                EXPECT_EQ(texel[0], 255);
                EXPECT_EQ(texel[3], stored[0]);
                if (style == Font::Pixel)
                {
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
        context->SetBlendMode(1);
        styled->DrawText("HHH", x, y, 0);
        const std::vector<int> red = Red();
        int inked = 0;
        for (int py = 0; py < Height; ++py)
        {
            for (int px = 0; px < Width; ++px)
            {
                if (!red[py * Width + px]) continue;
                ++inked;
                EXPECT_TRUE(px >= x && px < x + width && py >= y && py < y + height) << style << ": " << px << ", " << py;
            }
        }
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
    EXPECT_GE(right, 2 * advance);
    EXPECT_LT(right, 3 * advance);
    font->Release();
}

TEST_F(FontTest, FailuresSayWhatFailed)
{
    VeltraneTest::LogCapture log;
    const std::string missing = FileSystem::RealPath("Fonts/None.ttf");
    EXPECT_EQ(Font::Load("Fonts/None.ttf", 12), nullptr);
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
    delete stream;
}

TEST_F(FontTest, AFontKeptAfterAFailedLoadHasNothingToDraw)
{
    Font* const font = Font::Load("Fonts/None.ttf", 12, Font::Smooth, Font::English, Asset::CreateNew);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetTexture(), nullptr);
    EXPECT_TRUE(font->characters.empty());
    font->DrawText("HHH", 0, 0, 1);
    ExpectLit([](int, int) { return false; }, "nothing drawn");
    Font* const copy = static_cast<Font*>(font->Copy());
    EXPECT_EQ(copy->GetTexture(), nullptr);
    copy->Release();
    font->Release();
}

TEST_F(FontTest, CopiesHaveTheirOwnAtlasAndGlyphs)
{
    Font* const font = Font::Load("Fonts/Arial.ttf", 12);
    Font* const copy = static_cast<Font*>(font->Copy());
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
    Font* const font = context->GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetPath(), Real() + "|12|1|0");
    EXPECT_EQ(context->GetFont(), font);
    EXPECT_EQ(font->GetRefCount(), 1);
    context->SetFont(font);
    EXPECT_EQ(font->GetRefCount(), 1);
    Font* const large = Font::Load("Fonts/Arial.ttf", 20);
    context->SetFont(large);
    EXPECT_EQ(context->GetFont(), large);
    EXPECT_EQ(large->GetRefCount(), 2);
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
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] { context->SetFont(nullptr); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "Error: Assert failed.\n");
}

namespace
{
    bool stats = false;
    bool ReadStats(WorldStats& into)
    {
        into.polygons = 120;
        return stats;
    }
}

TEST_F(FontTest, StatisticsDrawALineUnderAnotherWhileThereIsAWorld)
{
    bool (*const previous)(WorldStats&) = Context::ReadWorldStats;
    Context::ReadWorldStats = ReadStats;
    // Without a world: nothing drawn, blending all the same.
    stats = false;
    context->DrawStats(2, 1.7f);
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
    EXPECT_TRUE(inked(3 + height, std::min(Height, 3 + 2 * height))) << Picture(red);
    Context::ReadWorldStats = previous;
}
