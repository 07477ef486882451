#pragma once

namespace Veltrane
{
    class Bank;
    class Peer;

    // One received message or connection event. The message owns its payload, never its
    // peer, but keeps the peer it was made with from being freed while it lives.
    class Message
    {
    public:
        // Made by the network layer itself; applications use every other id.
        static const int Connected = -1;
        static const int Disconnected = -2;

        int id = 0;
        Peer* peer = nullptr;
        Bank* data = nullptr;

        Message(const int id = 0, Peer* peer = nullptr, Bank* data = nullptr);
        Message(const Message&) = delete;
        Message& operator=(const Message&) = delete;
        virtual ~Message();

    private:
        // The peer this message keeps, whatever the game writes into its peer field.
        Peer* const named;
    };
}
