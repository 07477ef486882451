#pragma once

#include <map>
#include <string>

#include "Network/Address.h"

namespace Veltrane
{
    class Bank;
    class Message;
    class NetworkDriver;
    class Peer;

    // The listening end: many clients, each known by its peer.
    class Server
    {
    public:
        NetworkDriver* driver = nullptr;
        std::map<Address, Peer*> peers;
        std::string name;

        Server();
        Server(const Server&) = delete;
        Server& operator=(const Server&) = delete;
        virtual ~Server() = default;

        // At most one event per call; the message belongs to the caller.
        virtual Message* Update(const int timeout) = 0;
        virtual void Disconnect(Peer* peer, const bool now) = 0;
        virtual bool Send(Peer* peer, const int id, Bank* data, const int channel, const int flags) = 0;
        virtual bool Send(Peer* peer, const int id, const std::string& text, const int channel, const int flags) = 0;
        virtual bool Broadcast(const int id, const std::string& text, const int channel, const int flags) = 0;
        virtual bool Broadcast(const int id, Bank* data, const int channel, const int flags) = 0;
    };
}
