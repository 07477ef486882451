#pragma once

#include <cstdint>
#include <string>

struct _ENetPacket;
struct _ENetPeer;

namespace Veltrane
{
    class Bank;
    class Message;
    class Peer;

    // The wire form shared by clients and servers: one packet per message, a 4-byte
    // native int id, then the payload bytes.
    class ENetFraming
    {
    public:
        static const int IdSize = 4;

        // A text travels as its bytes and a zero byte; the empty text as no payload at all.
        static Bank* TextPayload(const std::string& text);
        // Reliable when the flags have bit 2, unsequenced when they lack bit 1.
        static uint32_t PacketFlags(const int flags);
        static _ENetPacket* CreatePacket(const int id, Bank* data, const uint32_t packetflags);
        // Hands the packet to the library, which owns it once queued; a refused packet is freed.
        static bool SendPacket(_ENetPeer* peer, _ENetPacket* packet);
        // Consumes the packet. Null for a packet too short to hold an id.
        static Message* ReadPacket(_ENetPacket* packet, Peer* peer);
    };
}
