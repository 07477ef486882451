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
    };
}
