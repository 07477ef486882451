// Test programs that play sounds run on the OpenAL back end, installed before any test
// as the program's start-up installs it, and on OpenAL Soft's null output unless the
// environment names another: a test never needs a sound device, nor makes a sound.
#include <cstdlib>

#include "Sound/OpenAL/OpenALSoundDriver.h"

namespace
{
    // Installed while the test program initialises, before main, and before OpenAL Soft
    // first reads its configuration.
    [[maybe_unused]] const bool installed =
        (setenv("ALSOFT_DRIVERS", "null", 0), Veltrane::OpenALSoundDriver::Install(), true);
}
