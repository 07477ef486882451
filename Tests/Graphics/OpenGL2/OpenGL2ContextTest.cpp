/*
 * Checks a graphics context made for a hidden 64 x 32 window: that it becomes current, refuses
 * texture attachments, detaches from its window on release, clears and reads back pixels, and sets
 * blending and its projection. Each test gets a fresh driver, window and context from SetUp, and
 * TearDown releases only the window. Pixels are read back as 4-byte RGBA rows by Read and picked
 * out with At, whose coordinates start at the top-left corner. Misuse that ends the program runs
 * in a child process so its exit status and output can be compared.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "App/Window.h"
#include "Graphics/Blend.h"
#include "Graphics/GraphicsSupport.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2Context.h"

using namespace Veltrane;

namespace
{
    struct Pixel
    {
        int r, g, b, a;
        bool operator==(const Pixel& other) const
        {
            return r == other.r && g == other.g && b == other.b && a == other.a;
        }
    };

    std::ostream& operator<<(std::ostream& out, const Pixel& p)
    {
        return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
    }
}

class ContextTest : public ::testing::Test
{
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 32;

    Window* window = nullptr;
    Context* context = nullptr;

    void SetUp() override
    {
        // A failed ASSERT here returns from SetUp, so gtest skips the test body instead of running
        // it on null pointers.
        ASSERT_NE(VeltraneTest::StartDriver(), nullptr);
        window = Window::Create("", 0, 0, Width, Height, Window::Hidden | Window::ClientSize);
        ASSERT_NE(window, nullptr);
        context = Context::Create(window, 4);
        ASSERT_NE(context, nullptr);
    }

    void TearDown() override
    {
        if (window) window->Release();
    }

    std::vector<unsigned char> Read()
    {
        // Width * Height * 4 = 64 * 32 * 4 = 8192 bytes, one byte per channel.
        std::vector<unsigned char> pixels(Width * Height * 4);
        context->GetPixels(reinterpret_cast<char*>(pixels.data()), 2);
        return pixels;
    }

    // (x, y) counted from the top-left corner.
    static Pixel At(const std::vector<unsigned char>& pixels, const int x, const int y)
    {
        // Four bytes per pixel in rows of Width pixels: (2, 1) starts at 4 * (1 * 64 + 2) = 264,
        // and the last pixel (63, 31) starts at 8188.
        const unsigned char* p = &pixels[4 * (y * Width + x)];
        return {p[0], p[1], p[2], p[3]};
    }

    void ClearTo(const float r, const float g, const float b)
    {
        // Alpha is fixed at 1 so cleared pixels read back with alpha 255.
        context->SetColor(r, g, b, 1);
        context->Clear(2);
    }
};

TEST_F(ContextTest, BecomesTheCurrentContextOfItsWindow)
{
    // The new context is expected to be both the current Context and the current Buffer, and to be
    // linked both ways with its window.
    EXPECT_EQ(Context::GetCurrent(), context);
    EXPECT_EQ(Buffer::GetCurrent(), context);
    EXPECT_EQ(window->context, context);
    EXPECT_EQ(context->GetWindow(), window);
    EXPECT_EQ(context->GetWidth(), Width);
    EXPECT_EQ(context->GetHeight(), Height);
    EXPECT_EQ(context->GetClassName(), "Context");
    EXPECT_EQ(context->Debug(), "{window=" + Object::GetAddress(window) + "}");
    // The window of a context made without multisampling keeps the one pixel format.
    EXPECT_EQ(glGetInteger(GL_SAMPLE_BUFFERS), 0);
    // These are the defaults expected from a fresh context: face culling on, LEQUAL depth
    // comparison, clockwise front faces and depth testing off.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(glGetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(glGetInteger(GL_FRONT_FACE), GL_CW);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glCheckError();
}

TEST_F(ContextTest, TakesNoTextures)
{
    EXPECT_EQ(context->CountColorTextures(), 0);
    EXPECT_EQ(context->GetColorTexture(0), nullptr);
    EXPECT_EQ(context->GetDepthTexture(), nullptr);
    const struct
    {
        std::function<bool()> attach;
        const char* message;
    } cases[] = {{[&] { return context->SetColorTexture(nullptr, 0, 0); }, "Can't call SetColor() for a graphics context"},
                 {[&] { return context->SetDepthTexture(nullptr, 0); }, "Can't call SetDepth() for a graphics context"}};
    // Each attach call must throw; if it returns normally, a failure naming the expected message
    // is recorded.
    for (const auto& c : cases)
    {
        try
        {
            c.attach();
            ADD_FAILURE() << "no exception: " << c.message;
        }
        catch (const std::exception& error)
        {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST_F(ContextTest, ReleasingTheContextDetachesItFromItsWindow)
{
    // After release the window has no context and none is current, so Create can be called on the
    // same window again; the new context goes back into the fixture's field.
    context->Release();
    EXPECT_EQ(window->context, nullptr);
    EXPECT_EQ(Context::GetCurrent(), nullptr);
    context = Context::Create(window, 0);
    EXPECT_EQ(window->context, context);
}

TEST_F(ContextTest, MisuseOfCreateIsFatal)
{
    const struct
    {
        Window* window;
        const char* output;
    } cases[] = {{window, "Error: Window already has a context.\n"}, {nullptr, "Error: Assert failed.\n"}};
    for (const auto& c : cases)
    {
        // Create's misuse ends the process, so it runs in a child: the SetUp window already has a
        // context, and a null window trips an assert; each must exit with status 1 and print
        // exactly the given line.
        const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] { Context::Create(c.window, 0); });
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, c.output);
    }
}

TEST_F(ContextTest, ColorKeepsAlphaWhenGivenThreeComponents)
{
    // Alpha is set to 0.5 first, so the check below shows that the three-component SetColor leaves
    // it unchanged.
    context->SetColor(1, 1, 1, 0.5f);
    context->SetColor(0, 0, 1);
    const Vec4 color = context->GetColor();
    EXPECT_EQ(color.x, 0);
    EXPECT_EQ(color.y, 0);
    EXPECT_EQ(color.z, 1);
    EXPECT_EQ(color.w, 0.5f);
    context->SetColor(Vec4(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(context->GetColor().y, 0.5f);
}

TEST_F(ContextTest, ClearUsesTheDrawingColorAndOnlyTheMaskedBuffers)
{
    ClearTo(1, 0, 0);
    EXPECT_EQ(At(Read(), 0, 0), (Pixel{255, 0, 0, 255}));
    context->SetColor(0, 0, 1, 1);
    // Masks 0 and 1 are expected to leave the colour buffer red; only mask 2 clears it to the new
    // blue.
    context->Clear(0);
    context->Clear(1);
    EXPECT_EQ(At(Read(), 5, 5), (Pixel{255, 0, 0, 255}));
    context->Clear(2);
    EXPECT_EQ(At(Read(), 5, 5), (Pixel{0, 0, 255, 255}));
    glCheckError();
}

TEST_F(ContextTest, ClearOfAnotherContextLeavesTheCurrentOneCurrent)
{
    Window* const other = Window::Create("", 0, 0, 16, 16, Window::Hidden);
    Context* const second = Context::Create(other, 0);
    // The first context is made current before the second one is cleared, and it must still be
    // current once the clear is done.
    context->Enable();
    second->SetColor(0, 1, 0, 1);
    second->Clear(2);
    EXPECT_EQ(Context::GetCurrent(), context);
    EXPECT_EQ(Buffer::GetCurrent(), context);
    other->Release();
}

TEST_F(ContextTest, PixelsArriveTopRowFirst)
{
    ClearTo(0, 0, 0);
    // The top-left quarter red; OpenGL counts scissor rows from the bottom.
    glEnable(GL_SCISSOR_TEST);
    // OpenGL's y = 16 with height 16 covers rows 16 to 31 counted from the bottom, which are the
    // top 16 rows of the read-back image, across x = 0 to 31.
    glScissor(0, Height / 2, Width / 2, Height / 2);
    ClearTo(1, 0, 0);
    glDisable(GL_SCISSOR_TEST);
    // A texture read-back may leave a wider row length behind; the read must not use it.
    glPixelStorei(GL_PACK_ROW_LENGTH, 1000);
    const std::vector<unsigned char> pixels = Read();
    const Pixel red = {255, 0, 0, 255};
    const Pixel black = {0, 0, 0, 255};
    // These are pixels on both sides of the quarter's edges: (31, 15) is the last red one, while
    // (32, 0) and (0, 16) are the first black ones.
    EXPECT_EQ(At(pixels, 0, 0), red);
    EXPECT_EQ(At(pixels, Width / 2 - 1, Height / 2 - 1), red);
    EXPECT_EQ(At(pixels, Width / 2, 0), black);
    EXPECT_EQ(At(pixels, 0, Height / 2), black);
    EXPECT_EQ(At(pixels, Width - 1, Height - 1), black);
    // This restores OpenGL's default row length of 0 after the deliberate change.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glCheckError();
}

TEST_F(ContextTest, BlendModeIsStoredAndApplied)
{
    // A fresh context starts in Solid mode, which keeps GL_BLEND off.
    EXPECT_EQ(context->GetBlendMode(), Blend::Solid);
    context->SetBlendMode(Blend::Alpha);
    EXPECT_EQ(context->GetBlendMode(), Blend::Alpha);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    context->SetBlendMode(Blend::Solid);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(ContextTest, EnablingSetsTheTopLeftProjection)
{
    context->Enable();
    const Mat4& projection = GraphicsDriver::GetCurrent()->projectionmatrix;
    // (0, 0) maps to the top-left corner and (width, height) to the bottom-right one.
    EXPECT_FLOAT_EQ(projection.t.x, -1);
    EXPECT_FLOAT_EQ(projection.t.y, 1);
    EXPECT_FLOAT_EQ(projection.i.x * Width + projection.t.x, 1);
    EXPECT_FLOAT_EQ(projection.j.y * Height + projection.t.y, -1);
}
