/*
 * Provides the ENet back end. Install registers a maker that the network layer calls to create the
 * driver. The driver initialises the library once and then makes clients, peers and servers.
 */
#include "Network/ENet/ENetNetworkDriver.h"

#include <enet/enet.h>

#include "Foundation/Debug.h"
#include "Network/ENet/ENetClient.h"
#include "Network/ENet/ENetPeer.h"
#include "Network/ENet/ENetServer.h"

namespace Veltrane
{
    // This flag is shared by all drivers, so a second driver does not initialise the library
    // again.
    bool _ENetInitialized = false;

    namespace
    {
        NetworkDriver* MakeDriver() { return new ENetNetworkDriver; }
    }

    void ENetNetworkDriver::Install() { NetworkDriver::Backend = MakeDriver; }

    ENetNetworkDriver::ENetNetworkDriver()
    {
        // The flag is set even when initialisation fails, so later drivers do not retry.
        if (!_ENetInitialized && enet_initialize() != 0) Debug::Error("Failed to initialize ENet.");
        _ENetInitialized = true;
    }

    Client* ENetNetworkDriver::CreateClient()
    {
        return new ENetClient;
    }

    Peer* ENetNetworkDriver::CreatePeer()
    {
        return new ENetPeer;
    }

    Server* ENetNetworkDriver::CreateServer(const int port)
    {
        ENetServer* const server = new ENetServer;
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        address.port = static_cast<enet_uint16>(port);
        // The host listens on every interface at the given port. If it cannot be made, the server
        // is deleted and null is returned.
        server->host = enet_host_create(&address, ENetServer::MaxPeers, ENetServer::Channels, 0, 0);
        if (!server->host)
        {
            delete server;
            return nullptr;
        }
        return server;
    }
}
