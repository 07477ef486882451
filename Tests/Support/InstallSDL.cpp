// Window test programs run on the SDL back end, installed before any test as the
// program's start-up installs it.
#include <gtest/gtest.h>

#include "Platform/SDL/SDLWindow.h"

namespace
{
    class InstallSDL : public ::testing::Environment
    {
    public:
        void SetUp() override { Veltrane::SDLWindow::Install(); }
    };

    ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new InstallSDL);
}
