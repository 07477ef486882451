#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace VeltraneTest
{
    // A UDP port on the loopback address that is held but never answered, so a connection
    // attempt to it waits out its whole time-out, as one to a host that is down. The
    // system chooses the port, so test programs running side by side never share one.
    class SilentPort
    {
    public:
        unsigned short port = 0;

        SilentPort() : socket(::socket(AF_INET, SOCK_DGRAM, 0))
        {
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof(address);
            if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
                getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
                throw std::runtime_error("cannot hold a UDP port on the loopback address");
            port = ntohs(address.sin_port);
        }
        ~SilentPort()
        {
            if (socket >= 0) close(socket);
        }
        SilentPort(const SilentPort&) = delete;
        SilentPort& operator=(const SilentPort&) = delete;

    private:
        const int socket;
    };
}
