/*
 * Binds each server to the current driver, making that driver when none exists.
 */
#include "Network/Server.h"

#include "Network/NetworkDriver.h"

namespace Veltrane
{
    Server::Server() : driver(NetworkDriver::GetCurrent()) {}
}
