#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "Graphics/OpenGL2/DrawingFixture.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Graphics/Texture.h"
#include "Support/LogCapture.h"

using namespace Veltrane;

class BufferTest : public VeltraneTest::DrawingFixture
{
protected:
    // Colour texture 0 of the buffer, one red byte per pixel, top row first.
    static std::vector<int> Red(Buffer* buffer)
    {
        const int w = buffer->GetWidth();
        const int h = buffer->GetHeight();
        std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4));
        buffer->GetPixels(reinterpret_cast<char*>(pixels.data()), 2);
        std::vector<int> red(static_cast<size_t>(w * h));
        for (int i = 0; i < w * h; ++i) red[i] = pixels[4 * i];
        return red;
    }
};

TEST_F(BufferTest, CreateMakesTheTexturesAsked)
{
    Buffer* const buffer = Buffer::Create(256, 128, 1, 1, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetWidth(), 256);
    EXPECT_EQ(buffer->GetHeight(), 128);
    EXPECT_EQ(buffer->CountColorTextures(), 1);
    ASSERT_NE(buffer->GetColorTexture(0), nullptr);
    EXPECT_EQ(buffer->GetColorTexture(0)->GetFormat(), Texture::RGBA);
    ASSERT_NE(buffer->GetDepthTexture(), nullptr);
    EXPECT_EQ(buffer->GetDepthTexture()->GetFormat(), Texture::Depth);
    EXPECT_EQ(buffer->GetClassName(), "Buffer");
    EXPECT_FALSE(buffer->iscontext);
    // Making it leaves the window's context current.
    EXPECT_EQ(Buffer::GetCurrent(), context);
    buffer->Release();

    // Colour only, depth only, and the eight colour slots.
    const struct
    {
        int colors;
        int depth;
        int width;
    } made[] = {{2, 0, 32}, {0, 1, 16}, {8, 0, 8}};
    for (const auto& c : made)
    {
        Buffer* const b = Buffer::Create(c.width, 4, c.colors, c.depth, 0);
        ASSERT_NE(b, nullptr) << c.colors;
        EXPECT_EQ(b->CountColorTextures(), c.colors);
        EXPECT_EQ(b->GetDepthTexture() != nullptr, c.depth != 0);
        EXPECT_EQ(b->GetWidth(), c.width);
        b->Release();
    }
    glCheckError();
}

TEST_F(BufferTest, CreateRefusesWhatCannotBeMade)
{
    VeltraneTest::LogCapture log;
    const int textures = GraphicsDriver::GetCurrent()->CountActiveTextures();
    // More colour textures than the eight slots whatever the driver reports, no
    // attachment at all, and a size no texture takes.
    EXPECT_EQ(Buffer::Create(16, 16, 9, 1, 0), nullptr);
    EXPECT_EQ(Buffer::Create(16, 16, 0, 0, 0), nullptr);
    EXPECT_EQ(Buffer::Create(0, 16, 1, 1, 0), nullptr);
    EXPECT_EQ(GraphicsDriver::GetCurrent()->CountActiveTextures(), textures);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Framebuffer incomplete"}));
    EXPECT_EQ(Buffer::GetCurrent(), context);
    glCheckError();
}

TEST_F(BufferTest, AttachmentsChangeOnlyWhileTheBufferStaysComplete)
{
    Buffer* const buffer = Buffer::Create(16, 8, 1, 0, 0);
    Texture* const first = buffer->GetColorTexture(0);
    // Slot 0 keeps the only attachment; indices outside the eight slots are refused.
    EXPECT_FALSE(buffer->SetColorTexture(nullptr, 0, 0));
    EXPECT_EQ(buffer->GetColorTexture(0), first);
    Texture* const other = Texture::Create(16, 8);
    EXPECT_FALSE(buffer->SetColorTexture(other, 8, 0));
    EXPECT_FALSE(buffer->SetColorTexture(other, -1, 0));
    EXPECT_EQ(buffer->GetColorTexture(8), nullptr);
    // Slots 0 and 2 filled count one texture.
    EXPECT_TRUE(buffer->SetColorTexture(other, 2, 0));
    EXPECT_EQ(other->GetRefCount(), 2);
    EXPECT_EQ(buffer->CountColorTextures(), 1);
    // A depth texture where a colour one belongs leaves the framebuffer incomplete.
    Texture* const depth = Texture::Create(16, 8, Texture::Depth);
    EXPECT_FALSE(buffer->SetColorTexture(depth, 1, 0));
    EXPECT_EQ(buffer->GetColorTexture(1), nullptr);
    EXPECT_EQ(depth->GetRefCount(), 1);
    EXPECT_TRUE(buffer->SetDepthTexture(depth, 0));
    EXPECT_EQ(buffer->GetDepthTexture(), depth);
    // With a depth texture colour slot 0 may empty.
    EXPECT_TRUE(buffer->SetColorTexture(nullptr, 0, 0));
    EXPECT_EQ(buffer->CountColorTextures(), 0);
    EXPECT_FALSE(buffer->SetDepthTexture(nullptr, 0));
    EXPECT_EQ(Buffer::GetCurrent(), context);
    other->Release();
    depth->Release();
    buffer->Release();
    glCheckError();
}

TEST_F(BufferTest, DrawingAndClearingReachTheBuffer)
{
    Buffer* const buffer = Buffer::Create(16, 8, 1, 1, 0);
    GraphicsDriver::GetCurrent()->SetClearColor(1, 0, 0, 1);
    // Cleared while the window's context stays current.
    buffer->Clear(3);
    EXPECT_EQ(Buffer::GetCurrent(), context);
    EXPECT_EQ(Red(buffer), std::vector<int>(16 * 8, 255));
    GraphicsDriver::GetCurrent()->SetClearColor(0, 0, 0, 1);
    buffer->Enable();
    EXPECT_EQ(Buffer::GetCurrent(), buffer);
    EXPECT_EQ(glGetInteger(GL_FRAMEBUFFER_BINDING) != 0, true);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glGetInteger(GL_FRONT_FACE), GL_CCW);
    buffer->Clear(2);
    context->DrawRect(2, 1, 3, 2, 0);
    context->DrawLine(8, 6, 11, 6, true);
    const std::vector<int> red = Red(buffer);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            const bool lit = (x >= 2 && x < 5 && y >= 1 && y < 3) || (y == 6 && x >= 8 && x <= 11);
            EXPECT_EQ(red[y * 16 + x], lit ? 255 : 0) << x << ", " << y;
        }
    }
    // Depth reads back as its own attachment; an unknown one copies nothing.
    std::vector<float> depth(16 * 8, -1.0f);
    buffer->GetPixels(reinterpret_cast<char*>(depth.data()), 1);
    EXPECT_EQ(depth[0], 1.0f);
    std::vector<char> untouched(16 * 8 * 4, 7);
    buffer->GetPixels(untouched.data(), 10);
    EXPECT_EQ(untouched, std::vector<char>(16 * 8 * 4, 7));
    context->Enable();
    buffer->Release();
    glCheckError();
}
