// Window test programs run on the SDL back end, installed before any test as the
// program's start-up installs it.
#include "Platform/SDL/SDLWindow.h"

namespace
{
    // Installed while the test program initialises, before main, so that every test
    // environment's set-up already finds it, whatever order they were registered in.
    [[maybe_unused]] const bool installed = (Veltrane::SDLWindow::Install(), true);
}
