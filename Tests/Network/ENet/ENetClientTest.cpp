/*
 * Tests the engine's network client over the loopback address: when idle, when its host cannot be
 * made, how it frames outgoing packets and parses incoming ones, and how disconnects and
 * reconnects appear on both ends. ClientOnTheWire pairs the client with a bare library host so the
 * raw packets can be read. ClientAndServer pairs it with an engine server. Traffic moves only when
 * the Pump is driven, so each test calls Connect or Open first and stops on a fatal failure.
 */
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "Foundation/Bank.h"
#include "Network/Client.h"
#include "Network/ENet/ENetPeer.h"
#include "Network/ENet/Loopback.h"
#include "Network/Message.h"
#include "Network/NetworkDriver.h"
#include "Network/Server.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using namespace VeltraneTest;

namespace
{
    // Refuses every socket() call of this process from now on, so that the library
    // cannot open one; other descriptors stay free for whatever else the process needs.
    void RefuseSockets()
    {
        // A classic BPF program over seccomp_data. It loads the call number and skips the next
        // statement unless the number equals socket. So socket returns EACCES, and every other
        // call falls through to the allow statement.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog program = {sizeof(filter) / sizeof(filter[0]), filter};
        // An unprivileged process may not install a seccomp filter without no-new-privileges, so
        // this call must come first. The filter then holds for the rest of the process.
        prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
    }

    // A client connected to a bare library host, so that tests see the packets exactly as
    // they travel.
    class ClientOnTheWire : public ::testing::Test
    {
    protected:
        // Made when the fixture is constructed. TearDown destroys it before the raw host.
        std::unique_ptr<Client> client{CreateClient()};
        ENetHost* raw = nullptr;
        ::ENetPeer* remote = nullptr;
        // This and wire point into storage owned by pump, so they stay valid for the fixture's
        // life. Both are null until Connect runs.
        Inbox* inbox = nullptr;
        std::vector<RawEvent>* wire = nullptr;
        Pump pump;

        void Connect()
        {
            // Room for four peers, on a port of the system's choosing that BoundPort reads back.
            raw = RawHost(4);
            ASSERT_NE(raw, nullptr);
            wire = &pump.AddRaw(raw);
            inbox = &pump.Add(client.get());
            Peer* const peer = client->Connect(Loopback(BoundPort(raw)));
            ASSERT_NE(peer, nullptr);
            EXPECT_EQ(client->peer, peer);
            // The client announces its own connection with a message of id -1 that names the peer
            // Connect returned.
            const MessagePtr connected = pump.Take(*inbox);
            ASSERT_NE(connected, nullptr);
            EXPECT_EQ(connected->id, -1);
            EXPECT_EQ(connected->peer, peer);
            // The raw host's connect event gives the library peer that tests later use to send to
            // the client.
            ASSERT_TRUE(pump.Until([&] { return !wire->empty(); }));
            ASSERT_EQ(wire->front().type, ENET_EVENT_TYPE_CONNECT);
            remote = wire->front().peer;
            // Cleared so that each test sees only its own packets.
            wire->clear();
        }

        void TearDown() override
        {
            // The client is destroyed first, while the raw host it talked to still exists.
            client.reset();
            if (raw) enet_host_destroy(raw);
        }
    };
}

TEST(ENetClient, IdleOrUnconnectedClientDoesNothing)
{
    std::unique_ptr<Client> client(CreateClient());
    // With no connection, Update yields nothing, both kinds of disconnect do nothing visible, and
    // sends of either payload kind fail.
    EXPECT_EQ(client->Update(0), nullptr);
    client->Disconnect(false);
    client->Disconnect(true);
    EXPECT_FALSE(client->Send(1, std::string("text"), 0, 2));
    std::unique_ptr<Bank> bank(MakeBank("xy"));
    EXPECT_FALSE(client->Send(1, bank.get(), 0, 2));
    EXPECT_EQ(client->peer, nullptr);
}

TEST(ENetClient, HostThatCannotBeMadeIsFatal)
{
    // Makes the current driver before the child runs, so the sockets refused there are the ones
    // the client's host asks for.
    NetworkDriver::GetCurrent();
    const Outcome outcome = RunInChild([] {
        RefuseSockets();
        delete CreateClient();
    });
    // Failing to create the host ends the child with status 1 and exactly this one error line.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "Error: Failed to create client.\n");
}

TEST_F(ClientOnTheWire, FramesEveryMessageAsIdThenPayloadReliablyOnChannelZero)
{
    Connect();
    // An ASSERT inside Connect only returns from that helper, so the test must stop itself here.
    if (HasFatalFailure()) return;

    std::unique_ptr<Bank> binary(MakeBank(std::string("a\0b", 3)));
    std::unique_ptr<Bank> empty(MakeBank(""));
    // Whatever channel and flags are passed, every packet is expected reliable on channel zero.
    // Text goes out with its terminating zero, so "abc" becomes four bytes after the id. An empty
    // string, a null bank and an empty bank each send the id alone.
    EXPECT_TRUE(client->Send(7, std::string("abc"), 3, 1));
    EXPECT_TRUE(client->Send(-101, std::string(""), 3, 0));
    EXPECT_TRUE(client->Send(9, binary.get(), 1, 0));
    EXPECT_TRUE(client->Send(10, static_cast<Bank*>(nullptr), 0, 0));
    EXPECT_TRUE(client->Send(11, empty.get(), 0, 0));

    const std::string expected[] = {
        Id(7) + std::string("abc\0", 4),
        Id(-101),
        Id(9) + std::string("a\0b", 3),
        Id(10),
        Id(11),
    };
    // Waits for at least five packets, then demands exactly five, so an extra packet also fails
    // the test.
    ASSERT_TRUE(pump.Until([&] { return wire->size() >= 5; }));
    ASSERT_EQ(wire->size(), 5u);
    // Id copies the int's bytes in host order; this check pins that order as little-endian on this
    // host.
    EXPECT_EQ(std::string(Id(7).data(), 4), std::string("\x07\0\0\0", 4));
    for (size_t i = 0; i < 5; ++i)
    {
        const RawEvent& event = (*wire)[i];
        EXPECT_EQ(event.type, ENET_EVENT_TYPE_RECEIVE);
        EXPECT_EQ(event.bytes, expected[i]) << i;
        EXPECT_EQ(event.channel, 0) << i;
        EXPECT_TRUE(event.flags & ENET_PACKET_FLAG_RELIABLE) << i;
    }
}

TEST_F(ClientOnTheWire, ReceivesIdAndRestAsBankAndDropsPacketsShorterThanAnIdOrWithAConnectionId)
{
    Connect();
    if (HasFatalFailure()) return;

    // Kept are Id(12), Id(13) plus "z\0", and Id(-111) plus "q". Dropped are the two- and
    // three-byte packets, which are shorter than an id, and the ones led by -1 or -2, even with
    // trailing bytes.
    const std::string packets[] = {
        std::string("\x01\x02", 2),
        Id(-1),
        Id(-2) + "x",
        Id(12),
        Id(13) + std::string("z\0", 2),
        std::string("\x05\x00\x00", 3),
        Id(-111) + "q",
    };
    for (const std::string& bytes : packets)
        enet_peer_send(remote, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    // Flushed so the packets leave now instead of at the raw host's next service.
    enet_host_flush(raw);

    struct Expected
    {
        int id;
        bool data;
        std::string bytes;
    };
    // An id with nothing after it gives no bank. Otherwise the rest after the id becomes the bank
    // byte for byte, zeros included.
    const Expected expected[] = {{12, false, ""}, {13, true, std::string("z\0", 2)}, {-111, true, "q"}};
    for (const Expected& e : expected)
    {
        const MessagePtr message = pump.Take(*inbox);
        ASSERT_NE(message, nullptr) << e.id;
        EXPECT_EQ(message->id, e.id);
        // Messages received by the client name no peer.
        EXPECT_EQ(message->peer, nullptr);
        EXPECT_EQ(message->data != nullptr, e.data) << e.id;
        EXPECT_EQ(BankBytes(message->data), e.bytes) << e.id;
    }
    // Nothing more arrives within the quiet period, so all four dropped packets stayed dropped.
    EXPECT_TRUE(pump.Quiet(*inbox));
}

TEST_F(ClientAndServer, GracefulDisconnectEndsWithDisconnectMessagesOnBothSides)
{
    Open();
    if (HasFatalFailure()) return;
    LogCapture log;

    // A graceful disconnect does not finish at once. Both ends get an id -2 message only after the
    // pump carries the exchange.
    client->Disconnect(false);
    // The peer object stays until the next connect, forced disconnect or the end.
    EXPECT_EQ(client->peer, clientpeer);

    const MessagePtr left = pump.Take(*serverinbox);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->id, -2);
    EXPECT_EQ(left->peer, serverpeer);
    const MessagePtr closed = pump.Take(*clientinbox);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->id, -2);
    EXPECT_EQ(closed->peer, nullptr);
    // Exactly one log line appears over the whole graceful exchange.
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Disconnected..."});

    // A forced disconnect afterwards clears the kept peer, and from then on sends fail.
    client->Disconnect(true);
    EXPECT_EQ(client->peer, nullptr);
    EXPECT_FALSE(client->Send(1, std::string("late"), 0, 0));
}

TEST_F(ClientAndServer, ConnectWhileConnectedDropsTheOldConnectionWithoutAMessage)
{
    Open();
    if (HasFatalFailure()) return;
    Peer* const oldserverpeer = serverpeer;

    // Connecting again while connected replaces the connection. The client gets one id -1 message
    // naming the new peer and no disconnect message for the old one.
    Peer* const fresh = client->Connect(Loopback(port));
    ASSERT_NE(fresh, nullptr);
    const MessagePtr connected = pump.Take(*clientinbox);
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->id, -1);
    EXPECT_EQ(connected->peer, fresh);
    EXPECT_TRUE(pump.Quiet(*clientinbox));

    // The server learns of both: the old connection ended, a new one began.
    MessagePtr left, accepted;
    // The server's two messages may come in either order, so they are sorted by id.
    for (int i = 0; i < 2; ++i)
    {
        MessagePtr message = pump.Take(*serverinbox);
        ASSERT_NE(message, nullptr);
        (message->id == -2 ? left : accepted) = std::move(message);
    }
    ASSERT_NE(left, nullptr);
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(left->peer, oldserverpeer);
    EXPECT_EQ(accepted->id, -1);

    EXPECT_TRUE(client->Send(3, std::string("new"), 0, 0));
    const MessagePtr message = pump.Take(*serverinbox);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->id, 3);
    // A send after the reconnect reaches the server through the new connection's peer.
    EXPECT_EQ(message->peer, accepted->peer);
}

namespace
{
    // Loses every drop notice that reaches the host, as a network may: a packet whose
    // first command is a disconnection.
    int LoseDropNotices(ENetHost* host, ENetEvent*)
    {
        // Fewer than two bytes cannot hold the header's first field, so such data is let through.
        if (host->receivedDataLength < 2) return 0;
        enet_uint16 field = 0;
        std::memcpy(&field, host->receivedData, sizeof(field));
        // The header's first 16-bit field, in network order, carries a flag saying whether a sent
        // time follows. The header is four bytes with it and two without it.
        const size_t header = (ENET_NET_TO_HOST_16(field) & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
        // With no command after the header, there is nothing to lose.
        if (host->receivedDataLength <= header) return 0;
        // Returning 1 tells the library the packet was handled, so it is discarded; returning 0
        // lets the packet be processed normally.
        return (host->receivedData[header] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_DISCONNECT;
    }
}

// The server never hears that the client left, and goes on sending on every connection it
// believes up, reliably and unsequenced, each message naming its connection. The client
// reconnects five times: each connection gets only its own messages, and its reliable
// stream whole and in order.
TEST_F(ClientAndServer, AReconnectingClientGetsOnlyItsOwnConnectionsMessagesAndEveryReliableOne)
{
    Open();
    if (HasFatalFailure()) return;
    // From here on, the server host discards disconnect packets, so it keeps every old connection
    // it believes is up.
    static_cast<ENetServer*>(server.get())->host->intercept = LoseDropNotices;
    // These Send flag values give reliable packets (3) and unsequenced ones (0), as the server
    // wire test maps them.
    const int Reliable = 3, Unsequenced = 0;
    // Numbers each server-side peer by the order in which it was accepted; Open accepted the
    // first.
    std::map<Peer*, int> connections{{serverpeer, 1}};
    // Per connection number, how many reliable messages have been sent, which is also the text of
    // the next one.
    std::map<int, int> sent;
    int accepted = 1;
    int next = 0;
    // Each call first takes in the server's new accepts and leaves. It then sends every connection
    // it believes is live one reliable message with the running count and one unsequenced message
    // with id 100 plus the connection's number.
    const auto serve = [&] {
        for (const MessagePtr& message : *serverinbox)
        {
            if (message->id == Message::Connected) connections[message->peer] = ++accepted;
            if (message->id == Message::Disconnected) connections.erase(message->peer);
        }
        serverinbox->clear();
        for (const auto& connection : connections)
        {
            const int n = connection.second;
            EXPECT_TRUE(server->Send(connection.first, n, std::to_string(sent[n]++), 0, Reliable));
            EXPECT_TRUE(server->Send(connection.first, 100 + n, std::string("again"), 0, Unsequenced));
        }
    };
    // Six connections: the one Open made, then five reconnects.
    for (int connection = 1; connection <= 6; ++connection)
    {
        if (connection > 1)
        {
            ASSERT_NE(client->Connect(Loopback(port)), nullptr);
            ASSERT_TRUE(pump.Until([&] {
                serve();
                // Keeps serving while it waits, so the stale connections go on getting traffic.
                // The wait ends when the client's own connect message arrives.
                return !clientinbox->empty() && clientinbox->back()->id == Message::Connected;
            }));
            // Discards everything up to and including the connect message.
            clientinbox->clear();
        }
        next = 0;
        int unsequenced = 0;
        // Reads what came, and stops at the first message of another connection or the
        // first gap in the reliable stream.
        const auto take = [&] {
            for (const MessagePtr& message : *clientinbox)
            {
                if (message->id == 100 + connection)
                {
                    ++unsequenced;
                    continue;
                }
                // A reliable message with another connection's number, or text out of order, fails
                // the test. An ASSERT here only leaves the lambda, which is why HasFatalFailure is
                // checked after the wait.
                ASSERT_EQ(message->id, connection) << "connection " << connection;
                // Text arrives with its terminating zero, so the buffer can be read as a C string.
                const std::string text = message->data ? std::string(message->data->buf) : "";
                ASSERT_EQ(text, std::to_string(next)) << "connection " << connection;
                ++next;
            }
            clientinbox->clear();
        };
        pump.Until([&] {
            serve();
            take();
            // Each connection must get sixty reliable messages in order.
            return next >= 60;
        });
        if (HasFatalFailure()) return;
        EXPECT_GE(next, 60) << "connection " << connection;
        // At least one unsequenced message of this connection must also have arrived.
        EXPECT_GT(unsequenced, 0) << "connection " << connection;
    }
    // Once the server stops, the last connection's reliable stream has come whole.
    EXPECT_TRUE(pump.Until([&] {
        for (const MessagePtr& message : *clientinbox)
        {
            if (message->id != 6) continue;
            EXPECT_EQ(std::string(message->data->buf), std::to_string(next));
            ++next;
        }
        clientinbox->clear();
        return next == sent[6];
    }));
}
