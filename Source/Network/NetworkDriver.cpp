#include "Network/NetworkDriver.h"

#include "Network/ENet/ENetNetworkDriver.h"

namespace Veltrane
{
    NetworkDriver* CurrentNetworkDriver = nullptr;

    NetworkDriver::NetworkDriver()
    {
        CurrentNetworkDriver = this;
    }

    NetworkDriver::~NetworkDriver()
    {
        if (CurrentNetworkDriver == this) CurrentNetworkDriver = nullptr;
    }

    NetworkDriver* NetworkDriver::GetCurrent()
    {
        if (!CurrentNetworkDriver) new ENetNetworkDriver;
        return CurrentNetworkDriver;
    }

    void NetworkDriver::SetCurrent(NetworkDriver* driver)
    {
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
