#pragma once

#include <cstdint>
#include <string>

namespace Veltrane
{
    // An IPv4 end point: the host as the network library keeps it (network byte order)
    // and the port in host byte order.
    class Address
    {
    public:
        uint32_t host = 0;
        uint16_t port = 0;
        std::string name;

        Address() = default;
        Address(const unsigned int host, const unsigned short port);
        // Resolves a host name or dotted text; a name that cannot be resolved gives host 0.
        Address(const std::string& name, const unsigned short port);

        // Servers keep their peers in a map keyed by address.
        bool operator<(const Address& other) const;
    };
}
