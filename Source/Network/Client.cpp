/*
 * Binds each new client to the network driver current at construction.
 */
#include "Network/Client.h"

#include "Network/NetworkDriver.h"

namespace Veltrane
{
    Client::Client() : driver(NetworkDriver::GetCurrent()) {}
}
