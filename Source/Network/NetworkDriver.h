#pragma once

#include "Foundation/Driver.h"

namespace Veltrane
{
    class Client;
    class Peer;
    class Server;

    // Makes the clients, servers and peers of one network back end.
    class NetworkDriver : public Driver
    {
    public:
        // Every new driver becomes the current one.
        NetworkDriver();
        virtual ~NetworkDriver();

        virtual Client* CreateClient() = 0;
        virtual Peer* CreatePeer() = 0;
        // Null when the port cannot be listened on.
        virtual Server* CreateServer(const int port) = 0;

        // Makes the ENet driver when there is none yet.
        static NetworkDriver* GetCurrent();
        // The previous driver is neither deleted nor told.
        static void SetCurrent(NetworkDriver* driver);
    };

    extern NetworkDriver* CurrentNetworkDriver;

    Server* CreateServer(const int port);
    Client* CreateClient();
}
