// Every heap allocation of this process, the LV2 binary's included, goes through the counting
// wrappers below (the C library's own allocator does the work), as in the VST effect's
// allocation test: instantiate takes the one instance block, run takes nothing, and cleanup and
// a refused instantiate leave nothing behind.
#include "tests/lv2/lv2_plugin_under_test.h"

#include <atomic>
#include <cstddef>
#include <gtest/gtest.h>
#include <limits>

#if defined(__GLIBC__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long> allocations{0};
std::atomic<long> liveBlocks{0};
std::atomic<std::size_t> largestBlock{0};

void counted(void* block, std::size_t size)
{
    if (!block) return;
    ++allocations;
    ++liveBlocks;
    std::size_t largest = largestBlock.load();
    while (size > largest && !largestBlock.compare_exchange_weak(largest, size)) {
    }
}
}  // namespace

extern "C" {
void* malloc(std::size_t size)
{
    void* block = __libc_malloc(size);
    counted(block, size);
    return block;
}
void* calloc(std::size_t count, std::size_t size)
{
    void* block = __libc_calloc(count, size);
    counted(block, count * size);
    return block;
}
void* realloc(void* old, std::size_t size)
{
    void* block = __libc_realloc(old, size);
    if (block) ++allocations;
    if (!old && block) ++liveBlocks;
    if (old && size == 0 && !block) --liveBlocks;
    return block;
}
void free(void* block)
{
    if (block) --liveBlocks;
    __libc_free(block);
}
}

namespace {

struct Snapshot {
    long allocations = ::allocations.load();
    long live = liveBlocks.load();
};

}  // namespace

TEST(Lv2Allocation, InstantiateTakesOneBlockHoldingTheWholeEngine)
{
    const LV2_Descriptor& d = mistvaleDescriptor();
    const Snapshot before;
    largestBlock = 0;
    LV2_Handle handle = d.instantiate(&d, 48000, "/nonexistent/", nullptr);
    ASSERT_NE(handle, nullptr);
    const Snapshot created;
    EXPECT_EQ(created.allocations - before.allocations, 1);
    EXPECT_GE(largestBlock.load(), sizeof(EngineState));
    d.cleanup(handle);
    EXPECT_EQ(Snapshot().live, before.live);
}

TEST(Lv2Allocation, RunActivateAndDeactivateAllocateNothing)
{
    auto instance = Lv2Instance::create(48000);
    ASSERT_NE(instance, nullptr);
    instance->activate();
    const Stereo<float> in = noise<float>(4096, 1);
    Stereo<float> out(4096);
    instance->connectAudio(in.left.data(), in.right.data(), out.left.data(), out.right.data());

    const Snapshot before;
    for (std::uint32_t frames : {4096u, 1u, 333u, 0u}) {
        instance->controls[1] = 0.25f + frames % 3 * 0.25f;
        instance->controls[0] = frames == 1 ? std::numeric_limits<float>::quiet_NaN() : 0.5f;
        instance->run(frames);
        instance->deactivate();
        instance->activate();
    }
    instance->connect(kInputLeft, nullptr);
    instance->run(4096);
    EXPECT_EQ(Snapshot().allocations, before.allocations);
}

TEST(Lv2Allocation, ARefusedInstantiateTakesNothing)
{
    const LV2_Descriptor& d = mistvaleDescriptor();
    const Snapshot before;
    for (double rate : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e300})
        EXPECT_EQ(d.instantiate(&d, rate, "/nonexistent/", nullptr), nullptr) << rate;
    const Snapshot after;
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.live, before.live);
}

#else
TEST(Lv2Allocation, NeedsTheGnuCLibrary)
{
    GTEST_SKIP() << "allocation counting interposes the GNU C library's malloc";
}
#endif
