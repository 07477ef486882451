#pragma once

#include "Network/Client.h"

struct _ENetHost;

namespace Veltrane
{
    class ENetPeer;

    // A client over one library host with room for a single server connection.
    class ENetClient : public Client
    {
    public:
        static const int Channels = 2;

        _ENetHost* host = nullptr;

        ENetClient();
        ~ENetClient() override;

        Peer* Connect(const Address& address) override;
        void Disconnect(const bool now) override;
        bool Send(const int id, const std::string& text, const int channel, const int flags) override;
        // Every packet goes reliably on channel 0, whatever the channel and flags asked for.
        bool Send(const int id, Bank* data, const int channel, const int flags) override;
        Message* Update(const int timeout) override;

    private:
        ENetPeer* Connection() const;
    };
}
