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
        // The registration point of the network back end: its Install() sets it, and
        // the first request for the current driver makes one through it.
        static NetworkDriver* (*Backend)();

        // Every new driver becomes the current one.
        NetworkDriver();
        virtual ~NetworkDriver();

        virtual Client* CreateClient() = 0;
        virtual Peer* CreatePeer() = 0;
        // Null when the port cannot be listened on.
        virtual Server* CreateServer(const int port) = 0;

        // Makes the installed back end's driver when there is none yet; without an
        // installed back end that is a fatal error.
        static NetworkDriver* GetCurrent();
        // The previous driver is neither deleted nor told.
        static void SetCurrent(NetworkDriver* driver);
    };

    extern NetworkDriver* CurrentNetworkDriver;

    Server* CreateServer(const int port);
    Client* CreateClient();
}
