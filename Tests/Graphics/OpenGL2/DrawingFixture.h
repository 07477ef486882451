#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "App/Window.h"
#include "Graphics/Context.h"
#include "Graphics/GraphicsSupport.h"
#include "Graphics/OpenGL2/ShaderFolder.h"

namespace VeltraneTest
{
    // A window's context of Width x Height pixels in a game folder with the drawing
    // shaders and the default font, cleared to black and drawing in white.
    class DrawingFixture : public ::testing::Test
    {
    protected:
        static constexpr int Width = 64;
        static constexpr int Height = 32;

        ShaderFolder folder;
        Veltrane::Window* window = nullptr;
        Veltrane::Context* context = nullptr;

        void SetUp() override
        {
            std::filesystem::create_directories(folder / "Fonts");
            std::filesystem::copy_file(VELTRANE_DEFAULT_FONT, folder / "Fonts/Arial.ttf");
            ASSERT_NE(StartDriver(), nullptr);
            window = Veltrane::Window::Create("", 0, 0, Width, Height,
                Veltrane::Window::Hidden | Veltrane::Window::ClientSize);
            ASSERT_NE(window, nullptr);
            context = Veltrane::Context::Create(window, 0);
            ASSERT_NE(context, nullptr);
            Blank();
        }

        void TearDown() override
        {
            Veltrane::GraphicsDriver* const driver = Veltrane::GraphicsDriver::GetCurrent();
            // The next test starts from the driver's first state: no font, no 2D
            // transform, no shader, built-in shaders loaded afresh from its own folder.
            driver->Reset();
            driver->SetTranslation(0, 0);
            driver->SetRotation(0);
            driver->SetScale(1, 1);
            driver->SetShader(nullptr);
            driver->SetViewport(0, 0, 0, 0);
            driver->SetBlendMode(0);
            if (window) window->Release();
        }

        void Blank()
        {
            context->SetColor(0, 0, 0, 1);
            context->Clear(2);
            context->SetColor(1, 1, 1, 1);
        }

        // One byte per pixel, top row first: the red channel of the window.
        std::vector<int> Red()
        {
            std::vector<unsigned char> pixels(Width * Height * 4);
            context->GetPixels(reinterpret_cast<char*>(pixels.data()), 2);
            std::vector<int> red(Width * Height);
            for (int i = 0; i < Width * Height; ++i) red[i] = pixels[4 * i];
            return red;
        }

        // The lit pixels as a picture, one text row per pixel row, for messages.
        static std::string Picture(const std::vector<int>& red)
        {
            std::string text;
            for (int y = 0; y < Height; ++y)
            {
                for (int x = 0; x < Width; ++x) text += red[y * Width + x] ? '#' : '.';
                text += '\n';
            }
            return text;
        }

        // Every pixel of the window is lit exactly where the rule says.
        void ExpectLit(const std::function<bool(int, int)>& lit, const std::string& what)
        {
            const std::vector<int> red = Red();
            std::vector<int> expected(Width * Height);
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x) expected[y * Width + x] = lit(x, y) ? 255 : 0;
            EXPECT_EQ(Picture(red), Picture(expected)) << what;
        }
    };
}
