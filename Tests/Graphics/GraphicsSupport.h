#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Graphics/GraphicsDriver.h"
#include "Support/Fatal.h"

namespace VeltraneTest
{
    // The graphics driver of this test process, started on first use.
    inline Veltrane::GraphicsDriver* StartDriver() { return Veltrane::GraphicsDriver::GetCurrent(); }

    // A test whose child processes start OpenGL themselves needs a process that has not
    // opened the display: a forked child shares the parent's connection. When this one
    // has, the test program runs again for the current test alone, and its result is
    // the test's. Returns true when it did so.
    inline bool RerunAlone()
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
        const ::testing::TestInfo* const info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
        const Outcome outcome = RunInChild([&] {
            execl("/proc/self/exe", "rerun", filter.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        });
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        return true;
    }
}
