// Test programs that talk over the network, or start the interpreter (whose debugger
// link is a network client), run on the ENet back end, installed before any test as the
// program's start-up installs it.
#include "Network/ENet/ENetNetworkDriver.h"

namespace
{
    // Installed while the test program initialises, before main, so that every test
    // environment's set-up already finds it, whatever order they were registered in.
    [[maybe_unused]] const bool installed = (Veltrane::ENetNetworkDriver::Install(), true);
}
