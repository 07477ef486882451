/*
 * Holds the one current network driver, makes it on first demand through the installed back end,
 * and sends the free CreateServer and CreateClient calls to it.
 */
#include "Network/NetworkDriver.h"

#include "Foundation/Debug.h"

namespace Veltrane
{
    NetworkDriver* CurrentNetworkDriver = nullptr;
    NetworkDriver* (*NetworkDriver::Backend)() = nullptr;

    NetworkDriver::NetworkDriver()
    {
        CurrentNetworkDriver = this;
    }

    NetworkDriver::~NetworkDriver()
    {
        // Deleting a driver that was already replaced leaves the newer current one in place.
        if (CurrentNetworkDriver == this) CurrentNetworkDriver = nullptr;
    }

    NetworkDriver* NetworkDriver::GetCurrent()
    {
        if (CurrentNetworkDriver) return CurrentNetworkDriver;
        if (!Backend) Debug::Error("No network back end is installed.");
        // A new driver makes itself the current one, and is the engine's for the rest
        // of the run.
        Adopted(Backend());
        return CurrentNetworkDriver;
    }

    void NetworkDriver::SetCurrent(NetworkDriver* driver)
    {
        // Null is accepted, and the next GetCurrent then makes a fresh driver through the back
        // end.
        CurrentNetworkDriver = driver;
    }

    Server* CreateServer(const int port)
    {
        return NetworkDriver::GetCurrent()->CreateServer(port);
    }

    Client* CreateClient()
    {
        return NetworkDriver::GetCurrent()->CreateClient();
    }
}
