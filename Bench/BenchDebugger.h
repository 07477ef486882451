#pragma once

#include <enet/enet.h>

#include <atomic>
#include <thread>

#include "Network/NetworkDriver.h"
#include "Script/Interpreter.h"

namespace VeltraneBench
{
    // A debugger that accepts the engine's link and answers nothing: what a script pays
    // while a debugger is attached but not stopping it. Its host is serviced on a thread
    // of its own, so the link stays up however long the engine's polls are apart.
    class BenchDebugger
    {
    public:
        // On a port of the system's choosing, so that programs running side by side never
        // compete for one.
        BenchDebugger()
        {
            Veltrane::NetworkDriver::GetCurrent();
            ENetAddress address;
            enet_address_set_host_ip(&address, "127.0.0.1");
            address.port = 0;
            host = enet_host_create(&address, 1, 4, 0, 0);
            if (host) thread = std::thread([this] { Serve(); });
        }

        ~BenchDebugger()
        {
            Unlink();
            stop = true;
            if (thread.joinable()) thread.join();
            if (host) enet_host_destroy(host);
        }

        bool Link() { return host && Veltrane::Interpreter::Connect("127.0.0.1", host->address.port, 3000); }
        void Unlink() { Veltrane::Interpreter::Disconnect(1000); }

    private:
        ENetHost* host = nullptr;
        std::atomic<bool> stop{false};
        std::thread thread;

        void Serve()
        {
            while (!stop)
            {
                ENetEvent event;
                if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    enet_packet_destroy(event.packet);
                }
            }
        }
    };
}
