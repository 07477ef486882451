/*
 * Test support for the network tests: helpers for loopback addresses, system-chosen ports, raw
 * library hosts and banks, plus a Pump and the ClientAndServer fixture. Pump::Add registers an
 * engine client or server, whose Update messages collect in an inbox. AddRaw registers a library
 * host, whose events are copied into a list. Until, Take and Quiet repeat rounds under a time
 * limit. Inboxes and event lists are heap objects owned by the Pump and keep their addresses, so
 * fixtures can hold plain pointers to them.
 */
#pragma once

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Bank.h"
#include "Network/Address.h"
#include "Network/Client.h"
#include "Network/ENet/ENetServer.h"
#include "Network/Message.h"
#include "Network/NetworkDriver.h"
#include "Network/Server.h"
#include "Support/Await.h"
#include "Support/LogCapture.h"

namespace VeltraneTest
{
    // Owns a message taken from an end, and with it the message's bank.
    typedef std::unique_ptr<Veltrane::Message> MessagePtr;
    // A deque, so messages are taken from the front while new ones are appended at the back.
    typedef std::deque<MessagePtr> Inbox;

    // A peer id as the four bytes of its message.
    inline std::string Id(const int id) { return std::string(reinterpret_cast<const char*>(&id), 4); }

    inline Veltrane::Address Loopback(const unsigned short port)
    {
        return Veltrane::Address(std::string("127.0.0.1"), port);
    }

    // Tests ask for port 0 and take the one the system chose, so that test programs
    // running side by side never compete for a port.
    inline unsigned short BoundPort(const ENetHost* host) { return host->address.port; }

    inline unsigned short BoundPort(Veltrane::Server* server)
    {
        // Reads the port of the server's library host, so the server must be an ENetServer.
        return BoundPort(static_cast<Veltrane::ENetServer*>(server)->host);
    }

    // A bare library host on a port of the system's choosing.
    inline ENetHost* RawHost(const size_t peers)
    {
        // Bound to loopback only, with port 0 so the system chooses; two channels and no bandwidth
        // limits.
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        return enet_host_create(&address, peers, 2, 0, 0);
    }

    inline Veltrane::Bank* MakeBank(const std::string& bytes)
    {
        Veltrane::Bank* const bank = Veltrane::Bank::Create(static_cast<int>(bytes.size()));
        // An empty string skips PokeMem but still creates a bank of size zero.
        if (!bytes.empty()) bank->PokeMem(0, bytes.data(), static_cast<int>(bytes.size()));
        return bank;
    }

    inline std::string BankBytes(Veltrane::Bank* bank)
    {
        // Null gives the empty string, so a missing bank and an empty one compare the same.
        return bank ? std::string(bank->buf, static_cast<size_t>(bank->GetSize())) : std::string();
    }

    // What a bare library host saw: used to look at the wire form directly.
    struct RawEvent
    {
        ENetEventType type = ENET_EVENT_TYPE_NONE;
        ENetPeer* peer = nullptr;
        int channel = 0;
        // Stays 0 for events that carry no packet.
        uint32_t flags = 0;
        // The payload is copied out so the packet can be destroyed at once.
        std::string bytes;
    };

    // Services every registered end once per round, one event each, and keeps what comes
    // in; waits are bounded.
    class Pump
    {
    public:
        template <typename End>
        Inbox& Add(End* end)
        {
            // Each inbox is a separate heap object, so references already handed out stay valid as
            // more ends are added.
            inboxes.emplace_back(new Inbox);
            Inbox* const inbox = inboxes.back().get();
            ends.push_back([end, inbox] {
                // Update with a zero timeout gives at most one message per round, or null when
                // none is pending; the inbox takes ownership.
                if (Veltrane::Message* const message = end->Update(0)) inbox->emplace_back(message);
            });
            return *inbox;
        }

        std::vector<RawEvent>& AddRaw(ENetHost* host)
        {
            raws.emplace_back(new std::vector<RawEvent>);
            std::vector<RawEvent>* const events = raws.back().get();
            ends.push_back([host, events] {
                ENetEvent event;
                // With a zero timeout this returns at once; no event, or an error, leaves the list
                // unchanged.
                if (enet_host_service(host, &event, 0) <= 0) return;
                RawEvent raw;
                raw.type = event.type;
                raw.peer = event.peer;
                raw.channel = event.channelID;
                if (event.packet)
                {
                    raw.flags = event.packet->flags;
                    raw.bytes.assign(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
                    // The bytes are already copied, so the packet is destroyed here.
                    enet_packet_destroy(event.packet);
                }
                events->push_back(raw);
            });
            return *events;
        }

        void Round()
        {
            // Ends are serviced in registration order, one event each per round.
            for (const auto& end : ends) end();
        }

        bool Until(const std::function<bool()>& done, const int milliseconds = Patience)
        {
            // done is checked before each round, so a condition that is already true returns
            // without any servicing.
            return Await([&] {
                if (done()) return true;
                Round();
                return false;
            }, milliseconds);
        }

        // Runs for a while and reports whether anything arrived in the inbox meanwhile.
        bool Quiet(const Inbox& inbox, const int milliseconds = 300)
        {
            // True means the inbox stayed empty for the whole period, so a quiet result always
            // waits the period out.
            return !Until([&] { return !inbox.empty(); }, milliseconds);
        }

        MessagePtr Take(Inbox& inbox)
        {
            // Null when nothing arrives within the default patience.
            if (!Until([&] { return !inbox.empty(); })) return nullptr;
            MessagePtr message = std::move(inbox.front());
            inbox.pop_front();
            return message;
        }

    private:
        // The closures capture raw pointers into inboxes and raws, which belong to the same Pump.
        std::vector<std::function<void()>> ends;
        std::vector<std::unique_ptr<Inbox>> inboxes;
        std::vector<std::unique_ptr<std::vector<RawEvent>>> raws;
    };

    // A client connected to a server of the engine on the loopback address.
    class ClientAndServer : public ::testing::Test
    {
    protected:
        std::unique_ptr<Veltrane::Server> server;
        std::unique_ptr<Veltrane::Client> client{Veltrane::CreateClient()};
        Veltrane::Peer* clientpeer = nullptr;
        Veltrane::Peer* serverpeer = nullptr;
        Inbox* serverinbox = nullptr;
        Inbox* clientinbox = nullptr;
        Pump pump;
        unsigned short port = 0;

        void Open()
        {
            // Port 0 lets the system choose, and port keeps the chosen one for later connects.
            server.reset(Veltrane::CreateServer(0));
            ASSERT_NE(server, nullptr);
            port = BoundPort(server.get());
            serverinbox = &pump.Add(server.get());
            clientinbox = &pump.Add(client.get());
            Connect();
        }

        void Connect()
        {
            clientpeer = client->Connect(Loopback(port));
            ASSERT_NE(clientpeer, nullptr);
            // The client's connect message is awaited first, then the server's accept, which must
            // name a peer object different from the client's.
            const MessagePtr connected = pump.Take(*clientinbox);
            ASSERT_NE(connected, nullptr);
            EXPECT_EQ(connected->id, -1);
            EXPECT_EQ(connected->peer, clientpeer);
            const MessagePtr accepted = pump.Take(*serverinbox);
            ASSERT_NE(accepted, nullptr);
            EXPECT_EQ(accepted->id, -1);
            ASSERT_NE(accepted->peer, nullptr);
            EXPECT_NE(accepted->peer, clientpeer);
            serverpeer = accepted->peer;
        }

        void TearDown() override
        {
            // The client is destroyed before the server.
            client.reset();
            server.reset();
        }
    };
}
