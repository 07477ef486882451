#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "App/Window.h"

namespace VeltraneTest
{
    // Starts the window system and the one graphics context once for the whole test
    // program, through a hidden probe window as a game's first window would, instead of
    // once per test. Without a display every test fails: the test command always provides
    // one, so a missing display is a broken set-up, not a reason to skip.
    class DisplayEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            const char* const display = std::getenv("DISPLAY");
            ASSERT_TRUE(display && *display) << "no display: run the tests under xvfb-run -a, as the test command does";
            Veltrane::Window* const probe = Veltrane::Window::Create("", 0, 0, 64, 64, Veltrane::Window::Hidden);
            ASSERT_NE(probe, nullptr) << "the window system did not start on display " << display;
            probe->InitGraphics(2, 0);
            probe->Release();
        }
    };

    // Including this header is what registers the environment, once per test program.
    inline ::testing::Environment* const Display = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);
}
