/*
 * Reads a model file's chunk tree in two passes. Read walks the headers depth first, noting where
 * each chunk's data lies and how long it is, and seeks past that data. ReadData then seeks back to
 * each noted position and loads the leading ints and the remaining bytes into a bank. The tree
 * owns its children and banks, and the destructor deletes them.
 */
#include "Entities/Chunk.h"

#include <cstdint>

#include "Foundation/Bank.h"
#include "Foundation/Stream.h"

namespace Veltrane
{
    Chunk::~Chunk()
    {
        delete data;
        for (Chunk* const kid : kids) delete kid;
    }

    int Chunk::HeaderInts(const int id)
    {
        switch (id)
        {
        case 5: return 4;
        case 6: return 3;
        default: return 0;
        }
    }

    bool Chunk::ReadData(Stream* stream)
    {
        const int ints = HeaderInts(id);
        // An id-5 chunk needs 16 bytes for its four ints: with 16 its bank is empty, and with 12
        // it fails.
        if (size < 4 * ints) return false;
        stream->Seek(position);
        for (int k = 0; k < ints; ++k) header[k] = stream->ReadInt();
        data = Bank::Create(size - 4 * ints);
        if (data->GetSize() > 0) stream->Read(data->buf, data->GetSize());
        for (Chunk* const kid : kids)
            if (!kid->ReadData(stream)) return false;
        return true;
    }

    bool Chunk::Read(Stream* stream, const int depth)
    {
        const int64_t end = stream->GetSize();
        if (depth > MaxNesting || end - stream->GetPos() < HeaderSize) return false;
        id = stream->ReadInt();
        kidcount = stream->ReadInt();
        size = stream->ReadInt();
        position = stream->GetPos();
        // Summed in 64 bits, so a huge size cannot wrap before it is checked against the stream's
        // end.
        const int64_t dataend = static_cast<int64_t>(position) + size;
        // Every child needs a header of its own, so a count beyond that is not a tree.
        if (size < 0 || dataend > end || kidcount < 0 || kidcount > (end - dataend) / HeaderSize) return false;
        // The children's headers follow this chunk's data, so the stream skips to them.
        stream->Seek(static_cast<int>(dataend));
        kids.reserve(static_cast<size_t>(kidcount));
        for (int k = 0; k < kidcount; ++k)
        {
            Chunk* const kid = new Chunk;
            kids.push_back(kid);
            if (!kid->Read(stream, depth + 1)) return false;
        }
        return true;
    }
}
