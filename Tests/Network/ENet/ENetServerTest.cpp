/*
 * Tests the engine's network server against engine clients and against a bare library client.
 * ClientAndServer covers tagged exchanges, the size line logged for each send to a peer,
 * broadcast, an empty server and a busy port, graceful and immediate disconnects, held messages
 * that outlive their player, and clients dropped when the server is deleted. ServerOnTheWire
 * connects a raw library host, so the packets' flags and framing can be read directly and
 * malformed packets can be sent. Traffic moves only when the Pump is driven.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Bank.h"
#include "Network/Client.h"
#include "Network/ENet/ENetPeer.h"
#include "Network/ENet/Loopback.h"
#include "Network/NetworkDriver.h"
#include "Network/Server.h"

using namespace Veltrane;
using namespace VeltraneTest;

namespace
{
    typedef std::vector<std::string> Lines;
}

TEST_F(ClientAndServer, ExchangeTaggedMessagesAndLogOnlyTheServersSends)
{
    Open();
    if (HasFatalFailure()) return;
    LogCapture log;

    // Sends from the client log nothing, and the server's bank keeps the text's terminating zero.
    EXPECT_TRUE(client->Send(5, std::string("hello"), 0, 0));
    const MessagePtr received = pump.Take(*serverinbox);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->id, 5);
    EXPECT_EQ(received->peer, serverpeer);
    EXPECT_EQ(BankBytes(received->data), std::string("hello\0", 6));
    EXPECT_EQ(log.Take(), Lines{});

    std::unique_ptr<Bank> bank(MakeBank("xyz"));
    // Each send to a peer logs the packet size: four id bytes plus the payload. "hi" with its zero
    // gives 7, a null bank or an empty string gives 4, and the three-byte bank gives 7.
    EXPECT_TRUE(server->Send(serverpeer, 6, std::string("hi"), 4, 2));
    EXPECT_TRUE(server->Send(serverpeer, 7, static_cast<Bank*>(nullptr), 0, 2));
    EXPECT_TRUE(server->Send(serverpeer, 8, bank.get(), 0, 3));
    EXPECT_TRUE(server->Send(serverpeer, 9, std::string(""), 0, 2));
    EXPECT_EQ(log.Take(), (Lines{"data size: 7", "data size: 4", "data size: 7", "data size: 4"}));

    struct Expected
    {
        int id;
        std::string bytes;
    };
    // Empty payloads arrive as no bank, and a bank's bytes arrive with no zero added, unlike text.
    const Expected expected[] = {{6, std::string("hi\0", 3)}, {7, ""}, {8, "xyz"}, {9, ""}};
    for (const Expected& e : expected)
    {
        const MessagePtr message = pump.Take(*clientinbox);
        ASSERT_NE(message, nullptr) << e.id;
        EXPECT_EQ(message->id, e.id);
        EXPECT_EQ(message->peer, nullptr);
        EXPECT_EQ(message->data != nullptr, !e.bytes.empty()) << e.id;
        EXPECT_EQ(BankBytes(message->data), e.bytes) << e.id;
    }
}

TEST_F(ClientAndServer, BroadcastReachesEveryClientWithoutASizeLine)
{
    Open();
    if (HasFatalFailure()) return;
    // A second client joins. Its connect message and the server's accept are both taken so that
    // neither inbox holds leftovers.
    std::unique_ptr<Client> second(CreateClient());
    Inbox& secondinbox = pump.Add(second.get());
    ASSERT_NE(second->Connect(Loopback(port)), nullptr);
    ASSERT_NE(pump.Take(secondinbox), nullptr);
    ASSERT_NE(pump.Take(*serverinbox), nullptr);
    LogCapture log;

    std::unique_ptr<Bank> bank(MakeBank(std::string("\0b", 2)));
    // Broadcasts reach both clients in send order, framed like single sends, but log no size line.
    EXPECT_TRUE(server->Broadcast(8, std::string("all"), 3, 2));
    EXPECT_TRUE(server->Broadcast(9, bank.get(), 0, 2));
    EXPECT_TRUE(server->Broadcast(10, static_cast<Bank*>(nullptr), 0, 2));
    for (Inbox* inbox : {clientinbox, &secondinbox})
    {
        const int ids[] = {8, 9, 10};
        const std::string bytes[] = {std::string("all\0", 4), std::string("\0b", 2), ""};
        for (int i = 0; i < 3; ++i)
        {
            const MessagePtr message = pump.Take(*inbox);
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(message->id, ids[i]);
            EXPECT_EQ(BankBytes(message->data), bytes[i]);
        }
    }
    EXPECT_EQ(log.Take(), Lines{});
    // The second client is destroyed here, before the fixture's client and server.
    second.reset();
}

TEST(ENetServer, BroadcastWithoutClientsSucceedsQuietlyAndABusyPortGivesNoServer)
{
    // Port 0 lets the system choose, and BoundPort reads the chosen port back.
    std::unique_ptr<Server> server(CreateServer(0));
    ASSERT_NE(server, nullptr);
    const unsigned short port = BoundPort(server.get());
    ASSERT_NE(port, 0);
    LogCapture log;
    // Broadcasting with nobody connected still reports success.
    EXPECT_TRUE(server->Broadcast(1, std::string("nobody"), 0, 2));
    EXPECT_TRUE(server->Broadcast(1, static_cast<Bank*>(nullptr), 0, 0));
    EXPECT_EQ(server->Update(0), nullptr);
    // A second server on the same port cannot be made; the factory returns null and the test goes
    // on.
    EXPECT_EQ(CreateServer(port), nullptr);
    EXPECT_EQ(log.Take(), Lines{});
}

TEST_F(ClientAndServer, GracefulDisconnectByTheServerNamesThePeerWhoseHandleIsGone)
{
    Open();
    if (HasFatalFailure()) return;
    LogCapture log;
    // A server-side peer holds its library handle, and the handle's data points back at the peer.
    Veltrane::ENetPeer* const peer = static_cast<Veltrane::ENetPeer*>(serverpeer);
    _ENetPeer* const handle = peer->handle;
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->data, peer);

    // A graceful disconnect delivers an id -2 message naming the peer, and by then the link
    // between peer and handle is cut both ways.
    server->Disconnect(serverpeer, false);
    const MessagePtr left = pump.Take(*serverinbox);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->id, -2);
    ASSERT_EQ(left->peer, serverpeer);
    // While a message names it the peer is still there to look at, cut loose.
    EXPECT_EQ(peer->handle, nullptr);
    EXPECT_EQ(handle->data, nullptr);
    // Sends to a cut peer fail, and a further forced disconnect does nothing more; the whole
    // sequence logs one line.
    EXPECT_FALSE(server->Send(serverpeer, 1, std::string("gone"), 0, 2));
    server->Disconnect(serverpeer, true);
    EXPECT_EQ(log.Take(), Lines{"Disconnected..."});

    const MessagePtr closed = pump.Take(*clientinbox);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->id, -2);
}

TEST_F(ClientAndServer, ImmediateDisconnectByTheServerCutsThePeerAtOnceWithoutAMessage)
{
    Open();
    if (HasFatalFailure()) return;
    LogCapture log;
    Veltrane::ENetPeer* const peer = static_cast<Veltrane::ENetPeer*>(serverpeer);
    _ENetPeer* const handle = peer->handle;

    // An immediate disconnect cuts peer and handle within the call itself, and the server's inbox
    // gets no message.
    server->Disconnect(serverpeer, true);
    EXPECT_EQ(peer->handle, nullptr);
    EXPECT_EQ(handle->data, nullptr);
    EXPECT_FALSE(server->Send(serverpeer, 1, std::string("gone"), 0, 2));
    // No message tells the game that the peer is gone, so the peer outlives the updates.
    EXPECT_EQ(server->Update(0), nullptr);
    // After the update, sends still fail and a repeated disconnect still does nothing.
    EXPECT_FALSE(server->Send(serverpeer, 1, std::string("gone"), 0, 2));
    server->Disconnect(serverpeer, true);
    EXPECT_EQ(log.Take(), Lines{});

    // The client still learns of the end, by an id -2 message.
    const MessagePtr closed = pump.Take(*clientinbox);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->id, -2);
    EXPECT_TRUE(pump.Quiet(*serverinbox));
    EXPECT_EQ(log.Take(), Lines{});
}

// A game that takes every message of an update into a list and answers them afterwards:
// a player's last message and its leaving come in the same update.
TEST_F(ClientAndServer, HeldMessagesNameTheirPlayerAfterItLeftAndNeverANewOne)
{
    Open();
    if (HasFatalFailure()) return;
    // The last message and the leave are pumped until both sit in the server inbox, so they arrive
    // in one batch.
    EXPECT_TRUE(client->Send(5, std::string("last"), 0, 0));
    client->Disconnect(false);
    ASSERT_TRUE(pump.Until([&] { return serverinbox->size() == 2; }));
    std::vector<MessagePtr> held;
    // Moves the messages out, as a game holding them past the update would.
    for (MessagePtr& message : *serverinbox) held.push_back(std::move(message));
    serverinbox->clear();
    // The update goes on until nothing more comes.
    EXPECT_EQ(server->Update(0), nullptr);
    ASSERT_EQ(held[0]->id, 5);
    ASSERT_EQ(held[1]->id, -2);

    for (const MessagePtr& message : held)
    {
        // Both held messages still name the same peer object after it left, and sends through it
        // fail.
        EXPECT_EQ(message->peer, serverpeer);
        EXPECT_FALSE(server->Send(message->peer, 6, std::string("answer"), 0, 2)) << message->id;
    }

    // A newly accepted client must get a different peer object, so held messages can never reach
    // the newcomer.
    std::unique_ptr<Client> second(CreateClient());
    Inbox& secondinbox = pump.Add(second.get());
    ASSERT_NE(second->Connect(Loopback(port)), nullptr);
    ASSERT_NE(pump.Take(secondinbox), nullptr);
    const MessagePtr accepted = pump.Take(*serverinbox);
    ASSERT_NE(accepted, nullptr);
    ASSERT_EQ(accepted->id, -1);
    EXPECT_NE(accepted->peer, serverpeer);
    // Stale peers keep refusing sends while the new peer works.
    for (const MessagePtr& message : held) EXPECT_FALSE(server->Send(message->peer, 7, std::string("stale"), 0, 2));
    EXPECT_TRUE(server->Send(accepted->peer, 8, std::string("fresh"), 0, 2));
    const MessagePtr arrived = pump.Take(secondinbox);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->id, 8);
    EXPECT_TRUE(pump.Quiet(secondinbox));
    // Held messages are destroyed before the second client, ending their hold on the old peer.
    held.clear();
    second.reset();
}

TEST_F(ClientAndServer, DeletingTheServerDropsItsClients)
{
    Open();
    if (HasFatalFailure()) return;
    // A separate pump that services only the client, since the server is about to be destroyed.
    Pump alone;
    Inbox& inbox = alone.Add(client.get());
    // Destroying the server disconnects its client, which hears an id -2 message.
    server.reset();
    const MessagePtr closed = alone.Take(inbox);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->id, -2);
}

namespace
{
    // A bare library client talking to a server of the engine, to see the server's
    // packets exactly as they travel and to send it what no engine client would.
    class ServerOnTheWire : public ::testing::Test
    {
    protected:
        std::unique_ptr<Server> server;
        ENetHost* raw = nullptr;
        ::ENetPeer* remote = nullptr;
        Peer* peer = nullptr;
        Inbox* inbox = nullptr;
        std::vector<RawEvent>* wire = nullptr;
        Pump pump;

        void Open()
        {
            server.reset(CreateServer(0));
            ASSERT_NE(server, nullptr);
            // A client host with no bound address, one peer, two channels and no bandwidth limits.
            raw = enet_host_create(nullptr, 1, 2, 0, 0);
            ASSERT_NE(raw, nullptr);
            inbox = &pump.Add(server.get());
            wire = &pump.AddRaw(raw);
            ENetAddress address;
            enet_address_set_host_ip(&address, "127.0.0.1");
            address.port = BoundPort(server.get());
            // Asks the server for a two-channel connection.
            remote = enet_host_connect(raw, &address, 2, 0);
            ASSERT_NE(remote, nullptr);
            // The server accepts with an id -1 message, whose peer is kept for later sends.
            const MessagePtr accepted = pump.Take(*inbox);
            ASSERT_NE(accepted, nullptr);
            ASSERT_EQ(accepted->id, -1);
            peer = accepted->peer;
            ASSERT_TRUE(pump.Until([&] { return !wire->empty(); }));
            ASSERT_EQ(wire->front().type, ENET_EVENT_TYPE_CONNECT);
            wire->clear();
        }

        void TearDown() override
        {
            server.reset();
            if (raw) enet_host_destroy(raw);
        }
    };
}

TEST_F(ServerOnTheWire, FlagsChooseReliabilityAndSequencingOnChannelZero)
{
    Open();
    if (HasFatalFailure()) return;
    // Only these two flag bits are compared.
    const uint32_t kinds = ENET_PACKET_FLAG_RELIABLE | ENET_PACKET_FLAG_UNSEQUENCED;
    // Send flags map to packet kinds: 0 is unsequenced, 1 is neither reliable nor unsequenced, and
    // 2 and 3 are reliable.
    const uint32_t expected[] = {ENET_PACKET_FLAG_UNSEQUENCED, 0, ENET_PACKET_FLAG_RELIABLE, ENET_PACKET_FLAG_RELIABLE};
    for (int flags = 0; flags < 4; ++flags)
    {
        wire->clear();
        // The flags value doubles as the id so each packet can be told apart. Channel 5 is passed,
        // but the packet is expected on channel zero.
        EXPECT_TRUE(server->Send(peer, flags, std::string("x"), 5, flags));
        ASSERT_TRUE(pump.Until([&] { return !wire->empty(); })) << flags;
        const RawEvent& event = wire->front();
        EXPECT_EQ(event.bytes, Id(flags) + std::string("x\0", 2));
        EXPECT_EQ(event.channel, 0) << flags;
        EXPECT_EQ(event.flags & kinds, expected[flags]) << flags;
    }
    wire->clear();
    // A broadcast with flags 1 gives a plain packet, and the empty string sends the id alone.
    EXPECT_TRUE(server->Broadcast(4, std::string(""), 5, 1));
    ASSERT_TRUE(pump.Until([&] { return !wire->empty(); }));
    EXPECT_EQ(wire->front().bytes, Id(4));
    EXPECT_EQ(wire->front().channel, 0);
    EXPECT_EQ(wire->front().flags & kinds, 0u);
}

TEST_F(ServerOnTheWire, DropsPacketsShorterThanAnIdOrWithAConnectionIdAndPrintsNothingForThem)
{
    Open();
    if (HasFatalFailure()) return;
    LogCapture log;
    // Only Id(21) and Id(22) plus "p" pass. One- and three-byte packets are shorter than an id,
    // and a leading -1 or -2 marks a connection id, with or without trailing bytes.
    const std::string packets[] = {std::string("\x01", 1), std::string("\x01\x02\x03", 3), Id(-1), Id(-2), Id(-1) + "c", Id(21), Id(22) + "p"};
    for (const std::string& bytes : packets)
        enet_peer_send(remote, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(raw);

    const MessagePtr first = pump.Take(*inbox);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 21);
    // An id alone gives no bank.
    EXPECT_EQ(first->data, nullptr);
    EXPECT_EQ(first->peer, peer);
    const MessagePtr second = pump.Take(*inbox);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->id, 22);
    EXPECT_EQ(BankBytes(second->data), "p");
    EXPECT_TRUE(pump.Quiet(*inbox));
    // The dropped packets log nothing.
    EXPECT_EQ(log.Take(), Lines{});
}
