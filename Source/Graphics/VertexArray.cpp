/*
 * Writes and reads a vertex array's record, and empties its bank.
 */
#include "Graphics/VertexArray.h"

#include <algorithm>

#include "Foundation/Bank.h"
#include "Foundation/Stream.h"

namespace Veltrane
{
    void VertexArray::Serialize(Stream* stream)
    {
        stream->WriteInt(type);
        stream->WriteInt(elements);
        stream->WriteInt(datatype);
        bank->Serialize(stream);
    }

    void VertexArray::Deserialize(Stream* stream)
    {
        Unlock();
        type = stream->ReadInt();
        elements = stream->ReadInt();
        datatype = stream->ReadInt();
        // Gives the array a bank when it has none.
        if (!bank) bank = Bank::Create(0);
        const int length = stream->ReadInt();
        // The bytes after the count, floored at 0.
        const int left = std::max(stream->GetSize() - stream->GetPos(), 0);
        // A count of 1000 with 200 bytes left reads 200; a negative count reads none.
        const int count = std::min(std::max(length, 0), left);
        bank->Resize(count);
        if (count != 0) stream->Read(bank->buf, count);
    }

    void VertexArray::Clear()
    {
        if (bank) bank->Resize(0);
    }
}
