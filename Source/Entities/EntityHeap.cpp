/*
 * Hands out blocks of up to MaxBlock bytes, rounded up to 64-byte steps, from 2 MiB mapped
 * regions; a zero size or a larger one goes to the ordinary heap instead. Allocate first reuses a
 * block from that size's free list, and otherwise cuts one from the current region, mapping a new
 * region when too little is left. Free pushes the block onto its list. All lists and the region
 * pointers share one State behind one mutex.
 */
#include "Entities/EntityHeap.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

namespace Veltrane
{
    namespace
    {
        constexpr std::size_t Line = 64;
        constexpr std::size_t HugePage = std::size_t(2) << 20;
        // Sizes 1 to 64 are class 1 and MaxBlock is class 256, so free has Classes + 1 entries and
        // entry 0 stays unused.
        constexpr std::size_t Classes = EntityHeap::MaxBlock / Line;

        struct FreeBlock
        {
            FreeBlock* next;
        };

        // Entities are made on the main thread, but nothing stops a loader thread from
        // making one; the lock is uncontended in practice.
        struct State
        {
            std::mutex lock;
            FreeBlock* free[Classes + 1] = {};
            char* next = nullptr;
            char* end = nullptr;
        };

        State& Heap()
        {
            // The State is never destroyed, so Free keeps working after static destructors have
            // run.
            static State* const state = new State;
            return *state;
        }

        // A huge-page-aligned region, advised for huge pages; null when the system has no
        // memory left.
        char* MapRegion()
        {
            // Maps twice the size so an aligned 2 MiB stretch lies inside, then unmaps the slack
            // on both sides: a start 1 MiB past a boundary loses 1 MiB at each end.
            void* const mapped = mmap(nullptr, 2 * HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED) return nullptr;
            char* const start = static_cast<char*>(mapped);
            const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(start);
            char* const aligned = start + ((HugePage - address % HugePage) % HugePage);
            if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
            char* const tail = aligned + HugePage;
            if (tail < start + 2 * HugePage) munmap(tail, static_cast<std::size_t>(start + 2 * HugePage - tail));
#ifdef MADV_HUGEPAGE
            madvise(aligned, HugePage, MADV_HUGEPAGE);
#endif
            return aligned;
        }

        // A size of 65 is class 2, a 128-byte block.
        std::size_t ClassOf(const std::size_t size) { return (size + Line - 1) / Line; }
    }

    void* EntityHeap::Allocate(const std::size_t size)
    {
        if (size == 0 || size > MaxBlock) return ::operator new(size);
        const std::size_t kind = ClassOf(size);
        State& heap = Heap();
        const std::lock_guard<std::mutex> guard(heap.lock);
        if (FreeBlock* const block = heap.free[kind])
        {
            heap.free[kind] = block->next;
            return block;
        }
        const std::size_t bytes = kind * Line;
        // At first next and end are both null, so the first call maps a region; whatever is left
        // of an old region is abandoned.
        if (static_cast<std::size_t>(heap.end - heap.next) < bytes)
        {
            char* const region = MapRegion();
            if (!region) throw std::bad_alloc();
            heap.next = region;
            heap.end = region + HugePage;
        }
        void* const block = heap.next;
        heap.next += bytes;
        return block;
    }

    void EntityHeap::Free(void* block, const std::size_t size)
    {
        if (!block) return;
        if (size == 0 || size > MaxBlock) return ::operator delete(block);
        const std::size_t kind = ClassOf(size);
        State& heap = Heap();
        const std::lock_guard<std::mutex> guard(heap.lock);
        // Each block is at least 64 bytes, so its first bytes can hold the list link.
        FreeBlock* const freed = static_cast<FreeBlock*>(block);
        freed->next = heap.free[kind];
        heap.free[kind] = freed;
    }
}
