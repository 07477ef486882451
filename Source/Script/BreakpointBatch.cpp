/*
 * Turns a breakpoint batch payload into a list of changes. Read reads a count, then calls
 * ReadEntry until that many entries are read or one is incomplete. Each helper checks the bytes
 * left before reading, so a short payload ends the read rather than reading past the stream.
 */
#include "Script/BreakpointBatch.h"

#include <memory>

#include "Foundation/BankStream.h"

namespace Veltrane
{
    namespace
    {
        const int IntSize = 4;

        int Remaining(Stream& stream) { return stream.GetSize() - stream.GetPos(); }

        bool ReadInt(Stream& stream, int& value)
        {
            // A payload cut inside an integer fails here instead of being read past its end.
            if (Remaining(stream) < IntSize) return false;
            value = stream.ReadInt();
            return true;
        }

        bool ReadText(Stream& stream, std::string& text)
        {
            while (Remaining(stream) > 0)
            {
                const unsigned char byte = stream.ReadUChar();
                if (byte == 0) return true;
                text += static_cast<char>(byte);
            }
            // The end came before a terminating zero, so the name is incomplete and the entry is
            // rejected.
            return false;
        }

        bool ReadEntry(Stream& stream, BreakpointChange& change)
        {
            int set = 0;
            if (!ReadInt(stream, set) || !ReadText(stream, change.file) || !ReadInt(stream, change.line)) return false;
            // Any flag other than 1, such as 2, counts as clear.
            change.set = set == 1;
            return true;
        }
    }

    std::vector<BreakpointChange> BreakpointBatch::Read(Bank* payload)
    {
        std::vector<BreakpointChange> changes;
        if (!payload) return changes;
        const std::unique_ptr<BankStream> stream(BankStream::Create(payload, false));
        int count = 0;
        if (!ReadInt(*stream, count)) return changes;
        for (int i = 0; i < count; ++i)
        {
            BreakpointChange change;
            // A partial entry is dropped, and the entries before it are kept. A count of zero or
            // less gives an empty list.
            if (!ReadEntry(*stream, change)) break;
            changes.push_back(change);
        }
        return changes;
    }
}
