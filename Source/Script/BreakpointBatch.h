#pragma once

#include <string>
#include <vector>

namespace Veltrane
{
    class Bank;

    // One entry of a debugger's breakpoint batch.
    struct BreakpointChange
    {
        bool set = false;
        std::string file;
        int line = 0;
    };

    // Reads the payload of a breakpoint batch: a count, then per entry a set flag, a
    // NUL-terminated file name and a line, integers 4-byte little-endian.
    class BreakpointBatch
    {
    public:
        // The payload comes from the network, so its count is only a claim: reading
        // stops at the first entry that the payload does not hold whole.
        static std::vector<BreakpointChange> Read(Bank* payload);
    };
}
