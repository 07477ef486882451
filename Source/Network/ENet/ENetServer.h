#pragma once

#include <vector>

#include "Network/Server.h"

struct _ENetHost;
struct _ENetPeer;

namespace Veltrane
{
    class ENetPeer;

    // A server over one library host. It owns the peers it makes: a peer whose connection
    // has ended loses its library handle at once (the library may hand the slot to a new
    // client). One that left is released with its -2 message, and goes with the last
    // message that names it; one the game let go at once gets no message that could tell
    // the game to forget it, so it stays, cut loose, until the server goes.
    class ENetServer : public Server
    {
    public:
        static const int MaxPeers = 1024;
        static const int Channels = 64;

        // Set by the driver's factory.
        _ENetHost* host = nullptr;

        ENetServer() = default;
        ~ENetServer() override;

        Message* Update(const int timeout) override;
        void Disconnect(Peer* peer, const bool now) override;
        // Prints the packet size; false for a peer whose connection is gone.
        bool Send(Peer* peer, const int id, Bank* data, const int channel, const int flags) override;
        bool Send(Peer* peer, const int id, const std::string& text, const int channel, const int flags) override;
        bool Broadcast(const int id, const std::string& text, const int channel, const int flags) override;
        bool Broadcast(const int id, Bank* data, const int channel, const int flags) override;

    private:
        std::vector<ENetPeer*> connected;
        std::vector<ENetPeer*> dropped;

        ENetPeer* Accept(_ENetPeer* handle);
        ENetPeer* Detach(_ENetPeer* handle);
        void DropNow(_ENetPeer* handle);
    };
}
