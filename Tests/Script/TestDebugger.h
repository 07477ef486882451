#pragma once

#include <enet/enet.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Network/NetworkDriver.h"
#include "Support/Await.h"

namespace VeltraneTest
{
    // The remote side of the script debugger: a bare library host on the loopback
    // address that the engine connects to. Its session runs on a thread of its own,
    // since the engine blocks the test's thread while a script is stopped. Every wait
    // is bounded, and a session that ends while the engine is still linked hangs up,
    // so a failed session can never leave the engine waiting.
    class TestDebugger
    {
    public:
        std::vector<std::string> stacks;
        std::vector<std::string> failures;
        // Set by a session that wants the engine to find nobody answering.
        bool silent = false;

        // Listens on a port of the system's choosing, so that test programs running side
        // by side never compete for one; Port() tells the engine where to connect.
        TestDebugger()
        {
            Veltrane::NetworkDriver::GetCurrent();
            ENetAddress address;
            enet_address_set_host_ip(&address, "127.0.0.1");
            address.port = 0;
            host = enet_host_create(&address, 1, 4, 0, 0);
        }

        ~TestDebugger()
        {
            Join();
            if (host) enet_host_destroy(host);
        }

        bool Listening() const { return host != nullptr; }
        unsigned short Port() const { return host ? host->address.port : 0; }

        void Start(const std::function<void(TestDebugger&)>& session)
        {
            thread = std::thread([this, session] {
                session(*this);
                if (!silent && remote) Hangup();
            });
        }

        void Join()
        {
            if (thread.joinable()) thread.join();
        }

        // Session side.

        bool AwaitConnection()
        {
            return Service([&](const ENetEvent& event) {
                if (event.type != ENET_EVENT_TYPE_CONNECT) return false;
                remote = event.peer;
                return true;
            }, "no connection");
        }

        bool AwaitDisconnection()
        {
            return Service([&](const ENetEvent& event) {
                if (event.type != ENET_EVENT_TYPE_DISCONNECT) return false;
                remote = nullptr;
                return true;
            }, "no disconnection");
        }

        // The next call-stack message; its text is kept in `stacks`.
        bool AwaitStack()
        {
            return Service([&](const ENetEvent& event) {
                if (event.type != ENET_EVENT_TYPE_RECEIVE) return false;
                const std::string bytes(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
                int id = 0;
                if (bytes.size() >= 4) std::memcpy(&id, bytes.data(), 4);
                if (id != -101) return false;
                if (bytes.size() < 5 || bytes.back() != '\0') failures.push_back("call stack without its NUL byte");
                stacks.push_back(bytes.substr(4, bytes.size() > 4 ? bytes.size() - 5 : 0));
                return true;
            }, "no call stack");
        }

        // With flush false the message waits for the next send, so that both travel in
        // one datagram and reach the engine together.
        void Send(const int id, const std::string& payload = "", const bool flush = true)
        {
            std::string bytes(reinterpret_cast<const char*>(&id), 4);
            bytes += payload;
            ENetPacket* const packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
            if (!remote || enet_peer_send(remote, 0, packet) != 0)
            {
                enet_packet_destroy(packet);
                failures.push_back("send without a connection");
                return;
            }
            if (flush) enet_host_flush(host);
        }

        void Hangup()
        {
            if (!remote) return;
            enet_peer_disconnect(remote, 0);
            AwaitDisconnection();
        }

        // Forgets the engine without a hang-up.
        void Drop()
        {
            if (remote) enet_peer_reset(remote);
            remote = nullptr;
        }

        // Payload pieces of a breakpoint batch.
        static std::string Int(const int value) { return std::string(reinterpret_cast<const char*>(&value), 4); }
        static std::string Text(const std::string& text) { return text + std::string(1, '\0'); }

    private:
        ENetHost* host = nullptr;
        ENetPeer* remote = nullptr;
        std::thread thread;

        bool Service(const std::function<bool(const ENetEvent&)>& wanted, const char* failure)
        {
            const bool found = host && Await([&] {
                ENetEvent event;
                if (enet_host_service(host, &event, 0) <= 0) return false;
                const bool match = wanted(event);
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
                if (!match && event.type == ENET_EVENT_TYPE_DISCONNECT) remote = nullptr;
                return match;
            });
            if (!found) failures.push_back(failure);
            return found;
        }
    };
}
