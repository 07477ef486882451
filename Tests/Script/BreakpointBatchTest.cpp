/*
 * Tests that BreakpointBatch::Read decodes a payload made of a 4-byte count followed by entries,
 * each a 4-byte flag, a NUL-ended file name and a 4-byte line. The helpers build such payloads
 * byte by byte, and Read copies one into a Bank and renders every decoded change as text. The
 * cases show that a count of 0 or below yields nothing, and that reading stops at the first entry
 * the payload cannot hold whole.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Bank.h"
#include "Script/BreakpointBatch.h"

using namespace Veltrane;

namespace
{
    // Copies the int's own bytes in host order, so the reader sees the same layout the engine
    // would.
    std::string Int(const int value) { return std::string(reinterpret_cast<const char*>(&value), 4); }
    std::string Text(const std::string& text) { return text + std::string(1, '\0'); }
    // For example, Entry(1, "\\game\\a.lua", 9) is 4 + 12 + 4 = 20 bytes, since the 11-character
    // name carries its NUL.
    std::string Entry(const int set, const std::string& file, const int line) { return Int(set) + Text(file) + Int(line); }

    // The entries read, one "set|file|line" or "remove|file|line" each.
    std::vector<std::string> Read(const std::string& payload)
    {
        // The bank is exactly as large as the payload, so any read past its end falls outside the
        // bank.
        std::unique_ptr<Bank> bank(Bank::Create(static_cast<int>(payload.size())));
        // An empty payload leaves the zero-sized bank unwritten.
        if (!payload.empty()) bank->PokeMem(0, payload.data(), static_cast<int>(payload.size()));
        std::vector<std::string> entries;
        for (const BreakpointChange& change : BreakpointBatch::Read(bank.get()))
        {
            entries.push_back((change.set ? "set|" : "remove|") + change.file + "|" + std::to_string(change.line));
        }
        return entries;
    }

    TEST(BreakpointBatch, ReadsWholeEntriesAndStopsAtTheEndOfThePayload)
    {
        const std::string a = Entry(1, "\\game\\a.lua", 9);
        const std::string b = Entry(2, "\\game\\b.lua", 0);
        const struct
        {
            const char* what;
            std::string payload;
            std::vector<std::string> entries;
        } cases[] = {
            {"two entries; any flag but 1 removes", Int(2) + a + b, {"set|\\game\\a.lua|9", "remove|\\game\\b.lua|0"}},
            {"count 0", Int(0) + a, {}},
            {"negative count", Int(-1) + a, {}},
            {"empty payload", "", {}},
            {"count cut short", Int(1).substr(0, 3), {}},
            {"count beyond the entries", Int(3) + a, {"set|\\game\\a.lua|9"}},
            {"huge count", Int(0x7fffffff) + a, {"set|\\game\\a.lua|9"}},
            {"name without its NUL", Int(2) + a + Int(1) + "\\game\\c.lua", {"set|\\game\\a.lua|9"}},
            {"line cut short", Int(2) + a + Int(1) + Text("c") + Int(7).substr(0, 2), {"set|\\game\\a.lua|9"}},
            {"flag cut short", Int(2) + a + Int(1).substr(0, 1), {"set|\\game\\a.lua|9"}},
            {"empty name", Int(1) + Entry(1, "", 3), {"set||3"}},
        };
        // Every case keeps the whole entries read before the data ran out, even when the count
        // claims more.
        for (const auto& c : cases) EXPECT_EQ(Read(c.payload), c.entries) << c.what;
    }

    // A null bank reads as an empty batch.
    TEST(BreakpointBatch, NoPayloadIsNoEntries) { EXPECT_TRUE(BreakpointBatch::Read(nullptr).empty()); }
}
