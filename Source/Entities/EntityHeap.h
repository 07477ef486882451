#pragma once

#include <cstddef>

namespace Veltrane
{
    // Where entities live. A pass reads a few fields of thousands of entities, each on a
    // page of its own in the ordinary heap, and the address translations cost more than
    // the reads; here entities share large regions the kernel may back with huge pages.
    // Blocks are cache-line aligned and kept by size for reuse; the regions are never
    // given back.
    class EntityHeap
    {
    public:
        // Blocks larger than this come from the ordinary heap.
        static constexpr std::size_t MaxBlock = 16384;

        static void* Allocate(const std::size_t size);
        // The size must be the one the block was allocated with.
        static void Free(void* block, const std::size_t size);
    };
}
