/*
 * Sits in front of glibc's allocator, forwards to its __libc_ entry points and updates atomic
 * counters that tests read as snapshots. The counters are shared by all threads and
 * constant-initialised, so allocations made before main count too. Without glibc nothing updates
 * them.
 */
#include "tests/support/allocation_counter.h"

#include <atomic>

namespace mistvale::tests {
namespace {
std::atomic<long> allocations{0};
std::atomic<long> liveBlocks{0};
std::atomic<std::size_t> largestBlock{0};
std::atomic<bool> refusing{false};

[[maybe_unused]] void counted(void* block, std::size_t size)
{
    if (!block) return;
    ++allocations;
    ++liveBlocks;
    std::size_t largest = largestBlock.load();
    // A failed exchange reloads `largest`, so the loop ends once another thread has stored a
    // bigger size: with 100 read and 300 offered, a rival's 400 stops it.
    while (size > largest && !largestBlock.compare_exchange_weak(largest, size)) {
    }
}
}  // namespace

AllocationCount AllocationCount::now()
{
    return {tests::allocations.load(), liveBlocks.load()};
}

std::size_t largestAllocation()
{
    return largestBlock.load();
}

void resetLargestAllocation()
{
    largestBlock = 0;
}

void refuseAllocations(bool refuse)
{
    refusing = refuse;
}

}  // namespace mistvale::tests

#if defined(__GLIBC__)
using mistvale::tests::allocations;
using mistvale::tests::counted;
using mistvale::tests::liveBlocks;
using mistvale::tests::refusing;

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    if (refusing) return nullptr;
    void* block = __libc_malloc(size);
    counted(block, size);
    return block;
}
void* calloc(std::size_t count, std::size_t size)
{
    if (refusing) return nullptr;
    void* block = __libc_calloc(count, size);
    counted(block, count * size);
    return block;
}
void* realloc(void* old, std::size_t size)
{
    if (refusing) return nullptr;
    void* block = __libc_realloc(old, size);
    if (block) ++allocations;
    if (!old && block) ++liveBlocks;
    // In glibc, realloc(old, 0) frees `old` and returns null, so one live block is gone. A null
    // for a nonzero size leaves `old` allocated and still counted.
    if (old && size == 0 && !block) --liveBlocks;
    return block;
}
void free(void* block)
{
    if (block) --liveBlocks;
    __libc_free(block);
}
}
#endif
