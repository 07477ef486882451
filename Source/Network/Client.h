#pragma once

#include <string>

namespace Veltrane
{
    class Address;
    class Bank;
    class Message;
    class NetworkDriver;
    class Peer;

    // The client end of a connection to one server.
    class Client
    {
    public:
        NetworkDriver* driver = nullptr;
        // The connection to the server; null while not connected.
        Peer* peer = nullptr;

        Client();
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;
        virtual ~Client() = default;

        // Starts connecting; the connection is made when Update returns message -1.
        virtual Peer* Connect(const Address& address) = 0;
        virtual void Disconnect(const bool now) = 0;
        virtual bool Send(const int id, const std::string& text, const int channel, const int flags) = 0;
        virtual bool Send(const int id, Bank* data, const int channel, const int flags) = 0;
        // At most one event per call; the message belongs to the caller.
        virtual Message* Update(const int timeout) = 0;
    };
}
