#include "Network/Peer.h"

#include "Network/NetworkDriver.h"

namespace Veltrane
{
    Peer::Peer() : driver(CurrentNetworkDriver) {}
}
