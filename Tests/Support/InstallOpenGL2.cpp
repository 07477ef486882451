// Test programs that draw run on the OpenGL 2 back end, installed before any test as the
// program's start-up installs it.
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"

namespace
{
    // Installed while the test program initialises, before main, so that every test
    // environment's set-up already finds it, whatever order they were registered in.
    [[maybe_unused]] const bool installed = (Veltrane::OpenGL2GraphicsDriver::Install(), true);
}
