/*
 * Counts the peer in on construction and out after freeing the payload, and that last step may
 * delete the peer.
 */
#include "Network/Message.h"

#include "Foundation/Bank.h"
#include "Network/Peer.h"

namespace Veltrane
{
    Message::Message(const int id, Peer* peer, Bank* data) : id(id), peer(peer), data(data), named(peer)
    {
        Peer::Named(named);
    }

    Message::~Message()
    {
        delete data;
        Peer::Unnamed(named);
    }
}
