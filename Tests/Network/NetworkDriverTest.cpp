/*
 * Tests the network driver registry, the free factory functions, Address, and Message ownership.
 * Constructing a driver makes it current, and deleting the current driver clears it, after which
 * GetCurrent makes a new ENet driver. So each test puts back the driver it found. RecordingDriver
 * shows that the free factories go to whichever driver is current. The Address tests cover
 * dotted-text resolution and map ordering, and the Message tests cover deleting the bank and
 * keeping a released peer alive.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Foundation/Bank.h"
#include "Network/Address.h"
#include "Network/Client.h"
#include "Network/ENet/ENetNetworkDriver.h"
#include "Network/Message.h"
#include "Network/NetworkDriver.h"
#include "Network/Peer.h"
#include "Network/Server.h"
#include "Support/Fatal.h"

using namespace Veltrane;

namespace
{
    // Records what the free functions ask of the current driver.
    class RecordingDriver : public NetworkDriver
    {
    public:
        // Counts CreateClient calls; returning null leaves nothing to free.
        int clients = 0;
        // Stays -1 until CreateServer records its port.
        int serverport = -1;

        Client* CreateClient() override
        {
            ++clients;
            return nullptr;
        }
        Peer* CreatePeer() override { return nullptr; }
        Server* CreateServer(const int port) override
        {
            serverport = port;
            return nullptr;
        }
    };

    // Keeps whatever driver a test finds current and puts it back afterwards.
    class NetworkDriverTest : public ::testing::Test
    {
    protected:
        // Taken when the fixture is built; GetCurrent makes a driver if none exists yet.
        NetworkDriver* const original = NetworkDriver::GetCurrent();
        // Restored because the tests construct drivers, and a new driver makes itself current.
        void TearDown() override { NetworkDriver::SetCurrent(original); }
    };
}

TEST_F(NetworkDriverTest, CurrentDriverIsMadeOnceAndReplacedOnlyBySetCurrentOrNewDrivers)
{
    ASSERT_NE(dynamic_cast<ENetNetworkDriver*>(original), nullptr);
    EXPECT_TRUE(_ENetInitialized);
    EXPECT_EQ(NetworkDriver::GetCurrent(), original);

    // A newly constructed driver becomes current at once.
    ENetNetworkDriver* const second = new ENetNetworkDriver;
    EXPECT_EQ(NetworkDriver::GetCurrent(), second);
    NetworkDriver::SetCurrent(original);
    EXPECT_EQ(NetworkDriver::GetCurrent(), original);

    // Deleting a driver that is not current leaves the current one alone.
    delete second;
    EXPECT_EQ(CurrentNetworkDriver, original);
}

TEST_F(NetworkDriverTest, DeletingTheCurrentDriverLeavesNoneAndTheNextRequestMakesANewOne)
{
    NetworkDriver* const doomed = new ENetNetworkDriver;
    // Deleting the current driver leaves none current.
    delete doomed;
    EXPECT_EQ(CurrentNetworkDriver, nullptr);
    NetworkDriver* const fresh = NetworkDriver::GetCurrent();
    EXPECT_NE(dynamic_cast<ENetNetworkDriver*>(fresh), nullptr);
    NetworkDriver::SetCurrent(original);
    // Deleted only after the original is current again, so this deletion leaves the current driver
    // in place.
    delete fresh;
}

TEST_F(NetworkDriverTest, WithoutAnInstalledBackEndAskingForTheDriverIsFatal)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        // In a child process with neither a back end nor a current driver, GetCurrent must print
        // the error and exit with status 1.
        NetworkDriver::Backend = nullptr;
        NetworkDriver::SetCurrent(nullptr);
        NetworkDriver::GetCurrent();
    });
    EXPECT_EQ(outcome.output, "Error: No network back end is installed.\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST_F(NetworkDriverTest, FreeFactoriesAndNewEndsUseTheCurrentDriver)
{
    // Constructing it makes it current, so the free functions below reach it.
    RecordingDriver recording;
    EXPECT_EQ(CreateClient(), nullptr);
    EXPECT_EQ(CreateServer(4567), nullptr);
    EXPECT_EQ(recording.clients, 1);
    EXPECT_EQ(recording.serverport, 4567);

    NetworkDriver::SetCurrent(original);
    // New ends record the driver that made them. A client starts with no peer, and a peer starts
    // with host and port both 0.
    Client* const client = original->CreateClient();
    EXPECT_EQ(client->driver, original);
    EXPECT_EQ(client->peer, nullptr);
    delete client;
    Peer* const peer = original->CreatePeer();
    EXPECT_EQ(peer->driver, original);
    EXPECT_EQ(peer->address.host, 0u);
    EXPECT_EQ(peer->address.port, 0);
    delete peer;
}

TEST(Address, ConstructorsResolveDottedTextAndLeaveTheNameEmpty)
{
    struct Case
    {
        std::string name;
        unsigned short port;
        uint32_t host;
    };
    // htonl gives the network-order value in which a resolved host is expected.
    const Case cases[] = {
        {"127.0.0.1", 7777, htonl(0x7F000001)},
        {"10.1.2.3", 1, htonl(0x0A010203)},
        // Nothing to resolve: the host stays 0 and the port is kept.
        {"", 7777, 0},
    };
    for (const Case& c : cases)
    {
        const Address address(c.name, c.port);
        EXPECT_EQ(address.host, c.host) << c.name;
        EXPECT_EQ(address.port, c.port) << c.name;
        // Resolving stores no name; the name field is set only by hand, and copies carry it.
        EXPECT_EQ(address.name, "") << c.name;
    }

    const Address empty;
    EXPECT_EQ(empty.host, 0u);
    EXPECT_EQ(empty.port, 0);
    const Address given(0x01020304u, 80);
    EXPECT_EQ(given.host, 0x01020304u);
    EXPECT_EQ(given.port, 80);

    Address named(1u, 2);
    named.name = "server";
    Address copy;
    copy = named;
    EXPECT_EQ(copy.host, 1u);
    EXPECT_EQ(copy.port, 2);
    EXPECT_EQ(copy.name, "server");
}

TEST(Address, OrdersByHostThenPortAsAMapKey)
{
    std::map<Address, int> peers;
    peers[Address(2u, 1)] = 3;
    peers[Address(1u, 9)] = 2;
    peers[Address(1u, 5)] = 1;
    // The same host and port replaces the value, so three keys remain. They order by host, then
    // port: (1,5), (1,9), (2,1).
    peers[Address(1u, 5)] = 4;
    ASSERT_EQ(peers.size(), 3u);
    auto it = peers.begin();
    EXPECT_EQ((it++)->second, 4);
    EXPECT_EQ((it++)->second, 2);
    EXPECT_EQ(it->second, 3);
}

namespace
{
    int bankdeletes = 0;
    int peerdeletes = 0;

    class CountedBank : public Bank
    {
    public:
        // Counts destructions, so the tests can see whether a message deleted its bank or its
        // peer.
        ~CountedBank() override { ++bankdeletes; }
    };

    class CountedPeer : public Peer
    {
    public:
        ~CountedPeer() override { ++peerdeletes; }
    };
}

TEST(Message, OwnsItsPayloadButNeverItsPeer)
{
    bankdeletes = peerdeletes = 0;
    CountedPeer peer;
    // The message deletes its bank but not its peer; the peer here lives on the stack and is never
    // deleted through it.
    delete new Message(5, &peer, new CountedBank);
    EXPECT_EQ(bankdeletes, 1);
    EXPECT_EQ(peerdeletes, 0);

    // A default message has id 0, no peer and no bank, and deletes nothing extra.
    Message* const bare = new Message;
    EXPECT_EQ(bare->id, 0);
    EXPECT_EQ(bare->peer, nullptr);
    EXPECT_EQ(bare->data, nullptr);
    delete bare;
    EXPECT_EQ(bankdeletes, 1);
}

TEST(Message, KeepsAReleasedPeerUntilTheLastMessageNamingItGoes)
{
    peerdeletes = 0;
    CountedPeer* const peer = new CountedPeer;
    Message* const first = new Message(1, peer, nullptr);
    Message* const second = new Message(-2, peer, nullptr);
    // Released while two messages name it, so its deletion waits.
    Peer::Release(peer);
    delete first;
    // What a game writes into the field changes nothing of what the message keeps.
    second->peer = nullptr;
    EXPECT_EQ(peerdeletes, 0);
    delete second;
    // The last message going deletes the peer even though its field was cleared, so the message's
    // hold is kept apart from the field.
    EXPECT_EQ(peerdeletes, 1);

    // With no message naming it, Release deletes the peer at once.
    Peer::Release(new CountedPeer);
    EXPECT_EQ(peerdeletes, 2);
}
