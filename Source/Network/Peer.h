#pragma once

#include "Network/Address.h"

namespace Veltrane
{
    class NetworkDriver;

    // One remote end of a connection.
    class Peer
    {
    public:
        NetworkDriver* driver = nullptr;
        Address address;

        Peer();
        Peer(const Peer&) = delete;
        Peer& operator=(const Peer&) = delete;
        virtual ~Peer() = default;

        // How the end that made a peer lets it go. A game may hold messages past the end
        // of their connection, so the peer lives on, cut loose, while a message names it:
        // freed at once, a held message would name freed memory, or the next player's
        // peer made in it.
        static void Release(Peer* peer);

    private:
        friend class Message;

        int messages = 0;
        bool released = false;

        static void Named(Peer* peer);
        static void Unnamed(Peer* peer);
        static void DeleteWhenUnused(Peer* peer);
    };
}
