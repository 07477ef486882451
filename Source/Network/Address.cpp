#include "Network/Address.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace Veltrane
{
    Address::Address(const unsigned int host, const unsigned short port) : host(host), port(port) {}

    // Resolved by the system rather than a back end, so that an address means the same
    // whichever network back end carries it.
    Address::Address(const std::string& name, const unsigned short port) : port(port)
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* results = nullptr;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0) return;
        for (const addrinfo* result = results; result; result = result->ai_next)
        {
            if (result->ai_family != AF_INET || !result->ai_addr || result->ai_addrlen < sizeof(sockaddr_in)) continue;
            sockaddr_in ipv4;
            std::memcpy(&ipv4, result->ai_addr, sizeof(ipv4));
            host = ipv4.sin_addr.s_addr;
            break;
        }
        freeaddrinfo(results);
    }

    bool Address::operator<(const Address& other) const
    {
        if (host != other.host) return host < other.host;
        return port < other.port;
    }
}
