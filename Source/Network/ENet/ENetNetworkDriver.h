#pragma once

#include "Network/NetworkDriver.h"

namespace Veltrane
{
    // The network back end over the ENet library.
    class ENetNetworkDriver : public NetworkDriver
    {
    public:
        // Registers this back end as the maker of the network driver.
        static void Install();

        ENetNetworkDriver();

        Client* CreateClient() override;
        Peer* CreatePeer() override;
        Server* CreateServer(const int port) override;
    };

    // Whether a driver has initialised the library; it is never deinitialised.
    extern bool _ENetInitialized;
}
