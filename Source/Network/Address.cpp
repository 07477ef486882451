#include "Network/Address.h"

#include <enet/enet.h>

namespace Veltrane
{
    Address::Address(const unsigned int host, const unsigned short port) : host(host), port(port) {}

    Address::Address(const std::string& name, const unsigned short port) : port(port)
    {
        ENetAddress resolved;
        resolved.host = 0;
        resolved.port = port;
        // The lookup may leave a partial result behind when it fails; a failed name must
        // not turn into some other host.
        if (enet_address_set_host(&resolved, name.c_str()) == 0) host = resolved.host;
    }

    bool Address::operator<(const Address& other) const
    {
        if (host != other.host) return host < other.host;
        return port < other.port;
    }
}
