/*
 * Runs a server over one ENet host. Update turns each library event into a message: a connect
 * accepts a new peer and a disconnect detaches one. Send, Broadcast and Disconnect reach peers
 * through their library handles. Engine and library peers are tied both ways, through the handle
 * and the library peer's user data, while the connected list holds the live ones. Peers dropped at
 * once wait in the dropped list until destruction. A detached peer keeps no handle, since messages
 * may hold it past the server.
 */
#include "Network/ENet/ENetServer.h"

#include <enet/enet.h>

#include <algorithm>

#include "Foundation/Bank.h"
#include "Foundation/System.h"
#include "Network/ENet/ENetFraming.h"
#include "Network/ENet/ENetPeer.h"
#include "Network/Message.h"

namespace Veltrane
{
    ENetServer::~ENetServer()
    {
        // Held messages may keep peers past the host, so none may keep a library handle.
        while (!connected.empty()) DropNow(connected.back()->handle);
        // The server's hold on peers dropped at once lasts until here.
        for (ENetPeer* const peer : dropped) Peer::Release(peer);
        dropped.clear();
        // The host is null when CreateServer failed to make it.
        if (host) enet_host_destroy(host);
    }

    ENetPeer* ENetServer::Accept(_ENetPeer* handle)
    {
        ENetPeer* const peer = new ENetPeer;
        peer->handle = handle;
        // The user data points back at the engine peer, so later events for this slot find it.
        handle->data = peer;
        connected.push_back(peer);
        return peer;
    }

    // Cuts the tie between a library peer and its engine peer in both directions, so that
    // a slot the library reuses never reaches the old peer; the caller keeps the peer.
    ENetPeer* ENetServer::Detach(_ENetPeer* handle)
    {
        ENetPeer* const peer = static_cast<ENetPeer*>(handle->data);
        handle->data = nullptr;
        if (!peer) return nullptr;
        peer->handle = nullptr;
        // The peer leaves the connected list wherever it stands in it.
        connected.erase(std::remove(connected.begin(), connected.end(), peer), connected.end());
        return peer;
    }

    void ENetServer::DropNow(_ENetPeer* handle)
    {
        enet_peer_disconnect_now(handle, 0);
        // The detached peer stays in dropped rather than being released now.
        dropped.push_back(Detach(handle));
    }

    Message* ENetServer::Update(const int timeout)
    {
        ENetEvent event;
        if (enet_host_service(host, &event, timeout < 0 ? 0 : static_cast<enet_uint32>(timeout)) <= 0) return nullptr;
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            // The new peer is kept in connected and also named in the message.
            return new Message(Message::Connected, Accept(event.peer), nullptr);
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            Print("Disconnected...");
            // A null peer means the slot was already detached, for example by DropNow, so no
            // message is made.
            ENetPeer* const peer = Detach(event.peer);
            if (!peer) return nullptr;
            Message* const message = new Message(Message::Disconnected, peer, nullptr);
            // The server is done with it; the messages that name it keep it.
            Peer::Release(peer);
            return message;
        }
        case ENET_EVENT_TYPE_RECEIVE:
            if (!event.packet)
            {
                Print("Empty packet received?");
                return nullptr;
            }
            // The user data gives the engine peer that Accept tied to this slot.
            return ENetFraming::ReadPacket(event.packet, static_cast<ENetPeer*>(event.peer->data));
        default:
            return nullptr;
        }
    }

    void ENetServer::Disconnect(Peer* peer, const bool now)
    {
        ENetPeer* const target = dynamic_cast<ENetPeer*>(peer);
        if (!target || !target->handle) return;
        // Flushing first sends the packets already queued before the disconnect.
        enet_host_flush(host);
        if (!now)
        {
            // A gentle disconnect keeps the tie, and Update detaches the peer when the library
            // reports the disconnect.
            enet_peer_disconnect(target->handle, 0);
            return;
        }
        DropNow(target->handle);
    }

    bool ENetServer::Send(Peer* peer, const int id, Bank* data, const int, const int flags)
    {
        ENetPeer* const target = dynamic_cast<ENetPeer*>(peer);
        if (!target || !target->handle) return false;
        // The channel argument is ignored, so packets always go on channel 0 with flags mapped by
        // PacketFlags.
        ENetPacket* const packet = ENetFraming::CreatePacket(id, data, ENetFraming::PacketFlags(flags));
        if (!packet) return false;
        Print("data size: " + String(static_cast<int>(packet->dataLength)));
        return ENetFraming::SendPacket(target->handle, packet);
    }

    bool ENetServer::Send(Peer* peer, const int id, const std::string& text, const int channel, const int flags)
    {
        Bank* const data = ENetFraming::TextPayload(text);
        const bool sent = Send(peer, id, data, channel, flags);
        delete data;
        return sent;
    }

    bool ENetServer::Broadcast(const int id, const std::string& text, const int channel, const int flags)
    {
        Bank* const data = ENetFraming::TextPayload(text);
        const bool sent = Broadcast(id, data, channel, flags);
        delete data;
        return sent;
    }

    bool ENetServer::Broadcast(const int id, Bank* data, const int, const int flags)
    {
        ENetPacket* const packet = ENetFraming::CreatePacket(id, data, ENetFraming::PacketFlags(flags));
        // One packet is handed to every connected library peer on channel 0.
        if (packet) enet_host_broadcast(host, 0, packet);
        return true;
    }
}
