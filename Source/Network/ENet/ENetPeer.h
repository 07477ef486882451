#pragma once

#include "Network/Peer.h"

struct _ENetPeer;

namespace Veltrane
{
    // A peer of the ENet back end. On a server the library peer's user data points back
    // here, which is how later events find their engine peer.
    class ENetPeer : public Peer
    {
    public:
        // The library's peer; null once the connection is gone.
        _ENetPeer* handle = nullptr;

        ENetPeer() = default;
        // Drops a connection that is still up, at once.
        ~ENetPeer() override;
    };
}
