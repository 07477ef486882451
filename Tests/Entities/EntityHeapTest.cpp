#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Entities/EntityHeap.h"

using namespace Veltrane;

// Many blocks of mixed sizes, more than one region holds: each aligned to a cache line,
// none overlapping another, a freed one given out again for its size.
TEST(EntityHeapTest, BlocksAreAlignedApartAndReused)
{
    const std::size_t sizes[] = {1, 64, 65, 2672, 3000, EntityHeap::MaxBlock};
    std::vector<std::pair<char*, std::size_t>> blocks;
    for (int round = 0; round < 300; ++round)
        for (const std::size_t size : sizes)
        {
            char* const block = static_cast<char*>(EntityHeap::Allocate(size));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u) << size;
            std::memset(block, round & 0xff, size);
            blocks.emplace_back(block, size);
        }
    std::set<std::pair<char*, std::size_t>> sorted(blocks.begin(), blocks.end());
    for (auto it = sorted.begin(); std::next(it) != sorted.end(); ++it)
        EXPECT_LE(it->first + it->second, std::next(it)->first);

    void* const freed = blocks[3].first;
    EntityHeap::Free(freed, 2672);
    EXPECT_EQ(EntityHeap::Allocate(2680), freed);  // the same number of lines
    for (const auto& block : blocks) EntityHeap::Free(block.first, block.second);

    // Beyond the largest block the ordinary heap serves.
    void* const large = EntityHeap::Allocate(EntityHeap::MaxBlock + 1);
    ASSERT_NE(large, nullptr);
    EntityHeap::Free(large, EntityHeap::MaxBlock + 1);
}
