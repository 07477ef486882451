#include "Network/ENet/ENetClient.h"

#include <enet/enet.h>

#include "Foundation/Bank.h"
#include "Foundation/Debug.h"
#include "Network/Address.h"
#include "Network/ENet/ENetFraming.h"
#include "Network/ENet/ENetPeer.h"
#include "Network/Message.h"
#include "Network/NetworkDriver.h"

namespace Veltrane
{
    namespace
    {
        ENetHost* NewHost() { return enet_host_create(nullptr, 1, ENetClient::Channels, 0, 0); }
    }

    ENetClient::ENetClient()
    {
        if (enet_initialize() != 0) Debug::Error("Failed to initialize enet.");
        host = NewHost();
        if (!host) Debug::Error("Failed to create client.");
    }

    ENetClient::~ENetClient()
    {
        Disconnect(true);
        enet_host_destroy(host);
    }

    ENetPeer* ENetClient::Connection() const
    {
        return static_cast<ENetPeer*>(peer);
    }

    Peer* ENetClient::Connect(const Address& address)
    {
        Disconnect(true);
        // Each connection goes out from a port of its own, made while the last one is still
        // held so that the system cannot hand the same one back. A server that missed the
        // drop notice goes on sending on the old connection until it times out; on one port
        // the library's two-bit session check would let those packets through as the new
        // connection's, and its reliable stream would lose its own.
        ENetHost* const fresh = NewHost();
        if (!fresh) return nullptr;
        enet_host_destroy(host);
        host = fresh;
        ENetAddress target;
        target.host = address.host;
        target.port = address.port;
        ::ENetPeer* const handle = enet_host_connect(host, &target, Channels, 0);
        if (!handle) return nullptr;
        ENetPeer* const connection = static_cast<ENetPeer*>(driver->CreatePeer());
        connection->handle = handle;
        peer = connection;
        return peer;
    }

    void ENetClient::Disconnect(const bool now)
    {
        ENetPeer* const connection = Connection();
        if (!connection) return;
        enet_host_flush(host);
        if (!now)
        {
            if (connection->handle) enet_peer_disconnect(connection->handle, 0);
            return;
        }
        if (connection->handle) enet_peer_disconnect_now(connection->handle, 0);
        connection->handle = nullptr;
        Peer::Release(connection);
        peer = nullptr;
    }

    bool ENetClient::Send(const int id, const std::string& text, const int channel, const int flags)
    {
        Bank* const data = ENetFraming::TextPayload(text);
        const bool sent = Send(id, data, channel, flags);
        delete data;
        return sent;
    }

    bool ENetClient::Send(const int id, Bank* data, const int, const int)
    {
        ENetPeer* const connection = Connection();
        if (!connection || !connection->handle) return false;
        ENetPacket* const packet = ENetFraming::CreatePacket(id, data, ENET_PACKET_FLAG_RELIABLE);
        if (!packet) return false;
        return ENetFraming::SendPacket(connection->handle, packet);
    }

    Message* ENetClient::Update(const int timeout)
    {
        ENetEvent event;
        if (enet_host_service(host, &event, timeout < 0 ? 0 : static_cast<enet_uint32>(timeout)) <= 0) return nullptr;
        ENetPeer* const connection = Connection();
        const bool own = connection && connection->handle == event.peer;
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            return own ? new Message(Message::Connected, peer, nullptr) : nullptr;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (!own) return nullptr;
            enet_host_flush(host);
            return new Message(Message::Disconnected, nullptr, nullptr);
        case ENET_EVENT_TYPE_RECEIVE:
            return ENetFraming::ReadPacket(event.packet, nullptr);
        default:
            return nullptr;
        }
    }
}
