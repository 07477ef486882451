/*
 * Ends the library connection at once when the engine peer dies.
 */
#include "Network/ENet/ENetPeer.h"

#include <enet/enet.h>

namespace Veltrane
{
    ENetPeer::~ENetPeer()
    {
        if (handle) enet_peer_disconnect_now(handle, 0);
    }
}
