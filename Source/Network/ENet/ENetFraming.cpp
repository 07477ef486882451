/*
 * Turns messages into ENet packets and back. A text or bank becomes the payload, CreatePacket
 * writes the id and payload into one packet, SendPacket queues it, and ReadPacket reads the id
 * back into a message that owns a copy of the payload.
 */
#include "Network/ENet/ENetFraming.h"

#include <enet/enet.h>

#include <cstring>

#include "Foundation/Bank.h"
#include "Network/Message.h"

namespace Veltrane
{
    Bank* ENetFraming::TextPayload(const std::string& text)
    {
        // Empty text gives a null bank, which CreatePacket turns into a packet holding only the
        // id.
        if (text.empty()) return nullptr;
        // The extra byte holds the zero byte, so a two-letter text makes a 3-byte bank.
        Bank* const bank = Bank::Create(static_cast<int>(text.size()) + 1);
        bank->PokeString(0, text);
        return bank;
    }

    uint32_t ENetFraming::PacketFlags(const int flags)
    {
        uint32_t packetflags = 0;
        // Flags 3 give reliable and sequenced, and flags 0 give unreliable and unsequenced.
        if (flags & 2) packetflags |= ENET_PACKET_FLAG_RELIABLE;
        if (!(flags & 1)) packetflags |= ENET_PACKET_FLAG_UNSEQUENCED;
        return packetflags;
    }

    _ENetPacket* ENetFraming::CreatePacket(const int id, Bank* data, const uint32_t packetflags)
    {
        const int payload = data ? data->GetSize() : 0;
        // The payload is copied into the packet, so the caller keeps and frees its bank.
        ENetPacket* const packet = enet_packet_create(nullptr, IdSize + payload, packetflags);
        if (!packet) return nullptr;
        // The id goes in native byte order, so both ends must share it.
        std::memcpy(packet->data, &id, IdSize);
        if (payload > 0) std::memcpy(packet->data + IdSize, data->buf, payload);
        return packet;
    }

    bool ENetFraming::SendPacket(_ENetPeer* peer, _ENetPacket* packet)
    {
        if (enet_peer_send(peer, 0, packet) == 0) return true;
        // A reference count of zero means nothing queued the packet, so it is freed here.
        if (packet->referenceCount == 0) enet_packet_destroy(packet);
        return false;
    }

    Message* ENetFraming::ReadPacket(_ENetPacket* packet, Peer* peer)
    {
        Message* message = nullptr;
        // A packet under four bytes still reaches the destroy below but yields no message.
        const bool framed = packet->dataLength >= static_cast<size_t>(IdSize);
        int id = 0;
        if (framed) std::memcpy(&id, packet->data, IdSize);
        // The connection ids are the network layer's own: from a peer, one would fake a
        // connection or a disconnection that never happened.
        if (framed && id != Message::Connected && id != Message::Disconnected)
        {
            Bank* data = nullptr;
            // A 10-byte packet gives a 6-byte bank, and exactly 4 bytes give a message with null
            // data.
            const size_t payload = packet->dataLength - IdSize;
            if (payload > 0)
            {
                data = Bank::Create(static_cast<int>(payload));
                data->PokeMem(0, reinterpret_cast<const char*>(packet->data + IdSize), static_cast<int>(payload));
            }
            message = new Message(id, peer, data);
        }
        // The packet is destroyed on every path, so callers must not touch it afterwards.
        enet_packet_destroy(packet);
        return message;
    }
}
