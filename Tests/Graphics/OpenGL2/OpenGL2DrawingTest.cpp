/*
 * Draws rectangles, lines, points and images through a context from the drawing fixture, then
 * checks which pixels they light, how blend modes and the drawing colour combine, how the viewport
 * becomes a scissor box, and which shader is left current afterwards. Most tests clear with Blank
 * before drawing. They judge the result either with ExpectLit, given a predicate of the pixels
 * that should be lit, or by reading RGBA bytes through Rgba and At. Quads builds a small
 * four-colour texture whose texels can be told apart, so stretching, tiling and tinting show up in
 * single pixels. Shader loading is watched through the log and, where it is fatal, by running the
 * call in a child process.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "Graphics/Blend.h"
#include "Graphics/OpenGL2/DrawingFixture.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/Shader.h"
#include "Graphics/Texture.h"
#include "Support/LogCapture.h"

using namespace Veltrane;

class DrawingTest : public VeltraneTest::DrawingFixture
{
protected:
    // A 2 x 2 texture: red, green on the top row, blue, white below.
    Texture* Quads()
    {
        Texture* const texture = Texture::Create(2, 2);
        // Sixteen bytes, four per texel in row order, matching the colours named above.
        const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        texture->SetPixels(reinterpret_cast<const char*>(pixels));
        return texture;
    }

    std::vector<unsigned char> Rgba()
    {
        std::vector<unsigned char> pixels(Width * Height * 4);
        context->GetPixels(reinterpret_cast<char*>(pixels.data()), 2);
        return pixels;
    }

    // Returns RGBA as ints so a mismatch prints as numbers; the index is 4 * (y * Width + x).
    static std::vector<int> At(const std::vector<unsigned char>& pixels, const int x, const int y)
    {
        const unsigned char* const p = &pixels[4 * (y * Width + x)];
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(DrawingTest, PrimitivesCoverExactlyTheirPixels)
{
    // Bounds are inclusive, so a 5-wide rectangle starting at x = 2 spans columns 2 to 6.
    const auto inside = [](int x, int y, int left, int top, int right, int bottom) {
        return x >= left && x <= right && y >= top && y <= bottom;
    };
    // Expected spans: a 5 x 4 fill at (2, 3) covers 2..6 by 3..6; a 4 x 3 outline leaves only 1..2
    // by 1 unlit; a width of -5 from x = 10 covers 5..9 and comes out filled even in outline mode;
    // a height of -2 from y = 10 covers 8..9; zero width or height lights nothing; a line of
    // length 10 stops at 9 unless its end is drawn; the translated rectangle moves by (10, 20) to
    // 11..13 by 22..25, and its lambda resets the translation so later cases start untranslated.
    const struct
    {
        const char* what;
        std::function<void(Context*)> draw;
        std::function<bool(int, int)> lit;
    } cases[] = {
        {"filled rectangle", [](Context* c) { c->DrawRect(2, 3, 5, 4, 0); },
            [&](int x, int y) { return inside(x, y, 2, 3, 6, 6); }},
        {"outline", [](Context* c) { c->DrawRect(0, 0, 4, 3, 1); },
            [&](int x, int y) { return inside(x, y, 0, 0, 3, 2) && !inside(x, y, 1, 1, 2, 1); }},
        {"larger outline", [](Context* c) { c->DrawRect(10, 5, 8, 6, 1); },
            [&](int x, int y) { return inside(x, y, 10, 5, 17, 10) && !inside(x, y, 11, 6, 16, 9); }},
        {"mirrored outline is filled", [](Context* c) { c->DrawRect(10, 10, -5, 5, 1); },
            [&](int x, int y) { return inside(x, y, 5, 10, 9, 14); }},
        {"mirrored height", [](Context* c) { c->DrawRect(10, 10, 3, -2, 0); },
            [&](int x, int y) { return inside(x, y, 10, 8, 12, 9); }},
        {"one pixel", [](Context* c) { c->DrawRect(3, 4, 1, 1, 0); }, [](int x, int y) { return x == 3 && y == 4; }},
        {"one wide", [](Context* c) { c->DrawRect(3, 4, 1, 6, 1); },
            [&](int x, int y) { return inside(x, y, 3, 4, 3, 9); }},
        {"one high", [](Context* c) { c->DrawRect(3, 4, 6, 1, 0); },
            [&](int x, int y) { return inside(x, y, 3, 4, 8, 4); }},
        {"no width", [](Context* c) { c->DrawRect(3, 4, 0, 6, 0); }, [](int, int) { return false; }},
        {"no height", [](Context* c) { c->DrawRect(3, 4, 6, 0, 1); }, [](int, int) { return false; }},
        {"line without its end", [](Context* c) { c->DrawLine(0, 0, 10, 0, false); },
            [&](int x, int y) { return inside(x, y, 0, 0, 9, 0); }},
        {"line with its end", [](Context* c) { c->DrawLine(0, 0, 10, 0, true); },
            [&](int x, int y) { return inside(x, y, 0, 0, 10, 0); }},
        {"vertical line upwards", [](Context* c) { c->DrawLine(20, 9, 20, 2, true); },
            [&](int x, int y) { return inside(x, y, 20, 2, 20, 9); }},
        {"line of one point", [](Context* c) { c->DrawLine(5, 5, 5, 5, false); },
            [](int x, int y) { return x == 5 && y == 5; }},
        {"plots", [](Context* c) { c->Plot(0, 0); c->Plot(63, 31); c->Plot(30, 17); },
            [](int x, int y) { return (x == 0 && y == 0) || (x == 63 && y == 31) || (x == 30 && y == 17); }},
        {"translated", [](Context* c) { c->SetTranslation(10, 20); c->DrawRect(1, 2, 3, 4, 0); c->SetTranslation(0, 0); },
            [&](int x, int y) { return inside(x, y, 11, 22, 13, 25); }},
    };
    for (const auto& c : cases)
    {
        // Every case starts from a blank window so pixels lit by the previous case don't count.
        Blank();
        c.draw(context);
        ExpectLit(c.lit, c.what);
    }
    glCheckError();
}

TEST_F(DrawingTest, HalfPixelRectanglesAndRotation)
{
    // Half a pixel wide: the rectangle covers no pixel centre but it is drawn.
    context->DrawRect(10, 10, 0.5f, 4, 0);
    // For the half-pixel rectangle, only the absence of an OpenGL error is checked, not which
    // pixels it lit.
    glCheckError();
    // A quarter turn keeps the rectangle's eight pixels, two wide and four high.
    Blank();
    // After a quarter turn, the 4 x 2 rectangle should light 2 columns by 4 rows: 8 pixels whose
    // leftmost and rightmost columns differ by 1.
    context->SetTranslation(20, 10);
    context->SetRotation(90);
    context->DrawRect(2, 3, 4, 2, 0);
    const std::vector<int> red = Red();
    int lit = 0, left = Width, right = -1;
    for (int i = 0; i < Width * Height; ++i)
    {
        if (!red[i]) continue;
        ++lit;
        // i % Width is the pixel's column; rows aren't tracked, only the lit count and the spread
        // of columns.
        left = std::min(left, i % Width);
        right = std::max(right, i % Width);
    }
    EXPECT_EQ(lit, 8) << Picture(red);
    EXPECT_EQ(right - left, 1) << Picture(red);
}

TEST_F(DrawingTest, ViewportScissorsInTopLeftPixels)
{
    GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
    driver->SetViewport(10, 5, 20, 8);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // OpenGL counts the scissor y from the bottom, so a viewport from y = 5 with height 8 becomes
    // y = Height - 13, which is 19 in a 32-high window.
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{10, Height - 5 - 8, 20, 8}));
    context->DrawRect(0, 0, Width, Height, 0);
    // A rectangle over the whole window then lights only columns 10 to 29 and rows 5 to 12.
    ExpectLit([](int x, int y) { return x >= 10 && x < 30 && y >= 5 && y < 13; }, "scissored");
    // A zero-sized viewport turns scissoring off, so the next full rectangle lights every pixel.
    driver->SetViewport(0, 0, 0, 0);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    context->DrawRect(0, 0, Width, Height, 0);
    ExpectLit([](int, int) { return true; }, "whole window");
}

TEST_F(DrawingTest, ImagesTakeTheirOwnSizeOrStretch)
{
    Texture* const texture = Quads();
    // With width 0.9 and height 0, the expected pixels show the image at its own 2 x 2 size from
    // (4, 6), with black beyond it.
    context->DrawImage(texture, 4, 6, 0.9f, 0);
    std::vector<unsigned char> pixels = Rgba();
    EXPECT_EQ(At(pixels, 4, 6), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(At(pixels, 5, 6), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(At(pixels, 4, 7), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(At(pixels, 5, 7), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(At(pixels, 6, 6), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(At(pixels, 4, 8), (std::vector<int>{0, 0, 0, 255}));
    // The texture's own Draw: 8 wide at its own height.
    Blank();
    // Eight wide at height 2 stretches each texel to 4 by 1 pixels: red over 10..13 and green over
    // 14..17 on row 20, blue then white on row 21, and black from column 18 and from row 22.
    texture->Draw(10, 20, 8);
    pixels = Rgba();
    EXPECT_EQ(At(pixels, 10, 20), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(At(pixels, 13, 20), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(At(pixels, 14, 21), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(At(pixels, 17, 21), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(At(pixels, 18, 21), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(At(pixels, 10, 22), (std::vector<int>{0, 0, 0, 255}));
    // The drawing colour tints the image.
    Blank();
    context->SetColor(0.5f, 1, 1, 1);
    texture->Draw(0, 0);
    // Pixel (1, 1) is the white texel; a red factor of 0.5 gives 255 * 0.5 = 127.5, so 128 within
    // 1.
    EXPECT_NEAR(At(Rgba(), 1, 1)[0], 128, 1);
    texture->Release();
    glCheckError();
}

TEST_F(DrawingTest, TilingRepeatsTheImageOverTheWindow)
{
    Texture* const texture = Quads();
    // The 2D transform does not apply to tiling.
    context->SetTranslation(5, 5);
    GraphicsDriver::GetCurrent()->TileImage(texture);
    context->SetTranslation(0, 0);
    const std::vector<unsigned char> pixels = Rgba();
    // Tiles start at the origin and repeat every 2 pixels, so even positions are red and odd-odd
    // positions white; the last pixel being white relies on Width and Height being even.
    for (const auto& at : {std::vector<int>{0, 0}, {2, 0}, {Width - 2, Height - 2}})
        EXPECT_EQ(At(pixels, at[0], at[1]), (std::vector<int>{255, 0, 0, 255})) << at[0] << ", " << at[1];
    EXPECT_EQ(At(pixels, 1, 1), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(At(pixels, Width - 1, Height - 1), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(Shader::GetCurrent(), nullptr);
    texture->Release();
}

TEST_F(DrawingTest, ACubeMapIsDrawnThroughItsOwnShader)
{
    Texture* const cube = GraphicsDriver::GetCurrent()->CreateTexture();
    cube->target = Texture::Cubemap;
    ASSERT_TRUE(cube->Initialize(4, 4, Texture::RGBA, 0, 1, 0));
    const std::vector<unsigned char> green = [] {
        std::vector<unsigned char> face;
        // Sixteen green pixels of four bytes each make one 4 x 4 face, and the same 64 bytes fill
        // all six faces.
        for (int i = 0; i < 16; ++i) face.insert(face.end(), {0, 255, 0, 255});
        return face;
    }();
    for (int face = 0; face < 6; ++face) cube->SetPixels(reinterpret_cast<const char*>(green.data()), 0, 0, face);
    VeltraneTest::LogCapture log;
    // Drawing a cube map should load exactly one shader, the cube-map one, and the log capture
    // records that load.
    context->DrawImage(cube, 0, 0, 4, 4);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
        "Loading shader \"" + folder / "Shaders/Drawing/DrawImageCubemap.shader" + "\"..."}));
    EXPECT_EQ(At(Rgba(), 1, 1), (std::vector<int>{0, 255, 0, 255}));
    cube->Release();
    glCheckError();
}

TEST_F(DrawingTest, AnImageKeepsTheContextsBlending)
{
    Texture* const texture = Quads();
    context->SetBlendMode(Blend::Alpha);
    context->SetColor(1, 1, 1, 0.5f);
    context->DrawImage(texture, 0, 0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // Both are blended, the first over black, the second over the first.
    EXPECT_NEAR(At(Rgba(), 0, 0)[0], 128, 1);
    context->DrawImage(texture, 0, 0);
    // The second draw blends over the first: 255 * 0.5 + 128 * 0.5 = 191.5, so 191 within 1.
    EXPECT_NEAR(At(Rgba(), 0, 0)[0], 191, 1);
    EXPECT_EQ(context->GetBlendMode(), Blend::Alpha);
    texture->Release();
}

TEST_F(DrawingTest, BlendModesSetTheirFunctions)
{
    GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
    const struct
    {
        int mode;
        int source;
        int destination;
    } cases[] = {{Blend::Alpha, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, {Blend::Shade, GL_ZERO, GL_SRC_COLOR},
        {Blend::Light, GL_ONE, GL_ONE}, {Blend::Mod2X, GL_DST_COLOR, GL_SRC_COLOR}, {7, GL_DST_COLOR, GL_SRC_COLOR}};
    // Mode 7 is unknown and is expected to keep the function of the Mod2X case before it, so the
    // order of the cases matters.
    for (const auto& c : cases)
    {
        driver->SetBlendMode(c.mode);
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << c.mode;
        EXPECT_EQ(glGetInteger(GL_BLEND_SRC), c.source) << c.mode;
        EXPECT_EQ(glGetInteger(GL_BLEND_DST), c.destination) << c.mode;
    }
    // Solid mode turns blending off again.
    driver->SetBlendMode(Blend::Solid);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(DrawingTest, ADrawingCallLeavesNoShaderBehindButKeepsTheScriptsOwn)
{
    context->DrawRect(0, 0, 4, 4, 0);
    // The built-in drawing shader is not left bound after the call, and no script shader is set.
    EXPECT_EQ(Shader::GetCurrent(), nullptr);
    EXPECT_EQ(context->GetShader(), nullptr);
    Shader* const own = Shader::Load("Shaders/Drawing/DrawPrimitive.shader");
    ASSERT_NE(own, nullptr);
    // A copy of the built-in one that shades in its own colour.
    context->SetShader(own);
    EXPECT_EQ(context->GetShader(), own);
    Blank();
    context->SetColor(1, 0, 0, 1);
    own->Enable();
    // With the script's own shader set and enabled, the rectangle, line and point are all drawn,
    // and the own shader is still current afterwards.
    context->DrawRect(0, 0, 4, 4, 0);
    context->DrawLine(10, 0, 20, 0, true);
    context->Plot(30, 0);
    EXPECT_EQ(Shader::GetCurrent(), own);
    ExpectLit([](int x, int y) { return (x < 4 && y < 4) || (y == 0 && ((x >= 10 && x <= 20) || x == 30)); }, "own shader");
    // Clearing the script shader also unbinds the OpenGL program.
    context->SetShader(nullptr);
    EXPECT_EQ(Shader::GetCurrent(), nullptr);
    EXPECT_EQ(glGetInteger(GL_CURRENT_PROGRAM), 0);
    own->Release();
}

TEST_F(DrawingTest, MissingShadersSkipRectanglesAndEndLines)
{
    // With the drawing shaders deleted from disk and the driver reset, a rectangle is expected to
    // draw nothing, while a line is fatal.
    std::filesystem::remove_all(folder / "Shaders/Drawing");
    GraphicsDriver::GetCurrent()->Reset();
    context->DrawRect(0, 0, 4, 4, 0);
    ExpectLit([](int, int) { return false; }, "no rectangle without its shader");
    // The line runs in a child because it ends the process with status 1 after the load attempt is
    // logged.
    const VeltraneTest::Outcome outcome =
        VeltraneTest::RunInChild([&] { context->DrawLine(0, 0, 10, 10, false); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output,
        "Loading shader \"" + folder / "Shaders/Drawing/DrawPrimitive.shader" + "\"...\nError: Assert failed.\n");
}
