/*
 * Deletes a peer only when its owner has released it and no message still counts it, whichever
 * comes last.
 */
#include "Network/Peer.h"

#include "Network/NetworkDriver.h"

namespace Veltrane
{
    // This may be null when no driver exists yet, because GetCurrent is not called here.
    Peer::Peer() : driver(CurrentNetworkDriver) {}

    void Peer::Release(Peer* peer)
    {
        if (!peer) return;
        peer->released = true;
        DeleteWhenUnused(peer);
    }

    void Peer::Named(Peer* peer)
    {
        if (peer) ++peer->messages;
    }

    void Peer::Unnamed(Peer* peer)
    {
        if (!peer) return;
        --peer->messages;
        DeleteWhenUnused(peer);
    }

    void Peer::DeleteWhenUnused(Peer* peer)
    {
        if (peer->released && peer->messages == 0) delete peer;
    }
}
