#pragma once

#include <gtest/gtest.h>

#include "Geometry/Surface.h"
#include "Graphics/GraphicsSupport.h"

namespace VeltraneTest
{
    // A new, empty surface of the test process's graphics driver for every test.
    class SurfaceFixture : public ::testing::Test
    {
    protected:
        Veltrane::Surface* surface = nullptr;

        void SetUp() override
        {
            ASSERT_NE(StartDriver(), nullptr);
            surface = Veltrane::Surface::Create();
        }

        void TearDown() override { surface->Release(); }
    };
}
