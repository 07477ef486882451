#include "Network/Message.h"

#include "Foundation/Bank.h"

namespace Veltrane
{
    Message::Message(const int id, Peer* peer, Bank* data) : id(id), peer(peer), data(data) {}

    Message::~Message()
    {
        delete data;
    }
}
