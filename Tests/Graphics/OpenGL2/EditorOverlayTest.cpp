/*
 * Tests drawing the editor overlay: crosses for brush centres and small blocks for vertices go
 * from the camera's overlay lists into the window. The fixture gives each test a fresh camera and
 * releases it afterwards. Fill puts one item in each of the four lists, and DrawEditorOverlay then
 * draws them. Shot reads the window back and saves it as a picture, and the pixel checks run on
 * that copy. Both tests require the lists to be empty after the call, whether or not anything was
 * drawn.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Entities/Camera.h"
#include "Graphics/OpenGL2/DrawingFixture.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/Shader.h"
#include "Support/PngFile.h"

using namespace Veltrane;

class EditorOverlayTest : public VeltraneTest::DrawingFixture
{
protected:
    // Created in SetUp and released in TearDown, so no camera outlives its test.
    Camera* camera = nullptr;

    void SetUp() override
    {
        DrawingFixture::SetUp();
        camera = Camera::Create();
        // ASSERT only returns from SetUp; TearDown still runs and checks the pointer before
        // releasing it.
        ASSERT_NE(camera, nullptr);
    }

    void TearDown() override
    {
        if (camera) camera->Release();
        DrawingFixture::TearDown();
    }

    // The window as RGBA rows, top first, also kept as a picture for a person to see.
    std::vector<unsigned char> Shot(const std::string& name)
    {
        std::vector<unsigned char> pixels(Width * Height * 4);
        context->GetPixels(reinterpret_cast<char*>(pixels.data()), 2);
        VeltraneTest::WritePng(std::string(VELTRANE_BUILD_FOLDER) + "/" + name + ".png", pixels.data(), Width, Height);
        return pixels;
    }

    // A channel counts as lit above half intensity, which ignores the soft edges of rasterised
    // lines. Red is the default channel.
    static bool Lit(const std::vector<unsigned char>& pixels, const int x, const int y, const int channel = 0)
    {
        return pixels[4 * (y * Width + x) + channel] > 128;
    }

    void Fill()
    {
        // Index 1 of each pair is drawn red, as the checks on the selected cross and vertex
        // expect; index 0 shows in green.
        camera->overlaycenters[0].push_back(Vec2(10.4f, 20.6f));
        camera->overlaycenters[1].push_back(Vec2(30, 8));
        camera->overlayvertices[0].push_back(Vec3(40.2f, 10.7f, 0));
        camera->overlayvertices[1].push_back(Vec3(50, 20, 0));
    }

    bool Empty()
    {
        for (int k = 0; k < 2; ++k)
            if (!camera->overlaycenters[k].empty() || !camera->overlayvertices[k].empty()) return false;
        return true;
    }
};

TEST_F(EditorOverlayTest, CrossesAndPointsMarkTheirPixels)
{
    Fill();
    camera->DrawEditorOverlay();
    glCheckError();
    const std::vector<unsigned char> pixels = Shot("EditorOverlay");
    EXPECT_TRUE(Empty()) << "the overlay empties its lists";
    EXPECT_EQ(Shader::GetCurrent(), nullptr) << "2D drawing goes on with its own shaders";
    // The cross at (10, 21): a diagonal each way from (8, 19) and (8, 23).
    int left = Width, right = -1, top = Height, bottom = -1;
    // Scanning only x below 20 and y from 14 down isolates the first cross from the second cross
    // at (30, 8) and the vertex at (40, 11).
    for (int y = 14; y < Height; ++y)
        for (int x = 0; x < 20; ++x)
            if (Lit(pixels, x, y))
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(left, 8);
    // Right and bottom may land one pixel past 12 and 23, depending on how the diagonal's end is
    // rasterised.
    EXPECT_GE(right, 12);
    EXPECT_LE(right, 13);
    EXPECT_EQ(top, 19);
    EXPECT_GE(bottom, 23);
    EXPECT_LE(bottom, 24);
    for (int d = 0; d < 4; ++d)
    {
        EXPECT_TRUE(Lit(pixels, 8 + d, 19 + d)) << "falling stroke " << d;
        EXPECT_TRUE(Lit(pixels, 8 + d, 23 - d)) << "rising stroke " << d;
    }
    // The cross's centre column above its meeting point stays dark, so two diagonals are drawn
    // rather than a filled box.
    EXPECT_FALSE(Lit(pixels, 10, 19)) << "between the strokes";
    // A selected brush's cross is red.
    EXPECT_TRUE(Lit(pixels, 28, 6, 0));
    EXPECT_FALSE(Lit(pixels, 28, 6, 1));
    // A vertex is a 3 x 3 block about its rounded pixel; a selected one is red.
    for (int y = 9; y <= 13; ++y)
        for (int x = 38; x <= 42; ++x)
            EXPECT_EQ(Lit(pixels, x, y, 1), x >= 39 && x <= 41 && y >= 10 && y <= 12) << x << "," << y;
    EXPECT_TRUE(Lit(pixels, 50, 20, 0));
    EXPECT_FALSE(Lit(pixels, 50, 20, 1));
}

TEST_F(EditorOverlayTest, WithoutItsShaderNothingIsDrawnAndTheListsEmpty)
{
    // With the primitive shader gone the overlay still consumes its lists, and no pixel of the
    // window turns red.
    std::filesystem::remove(folder / "Shaders/Drawing/DrawPrimitive.shader");
    Fill();
    camera->DrawEditorOverlay();
    glCheckError();
    const std::vector<unsigned char> pixels = Shot("EditorOverlayWithoutShader");
    EXPECT_TRUE(Empty());
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) ASSERT_FALSE(Lit(pixels, x, y)) << x << "," << y;
}
