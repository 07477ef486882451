// Test programs that talk over the network, or start the interpreter (whose debugger
// link is a network client), run on the ENet back end, installed before any test as the
// program's start-up installs it.
#include <gtest/gtest.h>

#include "Network/ENet/ENetNetworkDriver.h"

namespace
{
    class InstallENet : public ::testing::Environment
    {
    public:
        void SetUp() override { Veltrane::ENetNetworkDriver::Install(); }
    };

    ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new InstallENet);
}
