// Every heap allocation of this process, the plug-in's included, goes through the counting
// wrappers below (the C library's own allocator does the work). This shows what creation takes,
// that processing takes nothing, and that closing gives everything back.
#include "tests/engine_harness.h"
#include "tests/plugin_under_test.h"

#include <atomic>
#include <cstddef>
#include <gtest/gtest.h>

#if defined(__GLIBC__)
extern "C" {
// Replaces the process's malloc, calloc, realloc and free with versions that hand the request to
// glibc and keep three atomic tallies: allocations made, blocks still live and the largest block.
// A test takes a Snapshot, runs the plug-in and compares a second Snapshot with the first, so only
// the difference matters and not what the process allocated earlier. With another C library a
// single skipped test stands in for the rest.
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
    // A failed request counts for nothing. When count * size overflows, calloc returns null, so
    // the wrapped product is not used either.
    if (!block) return;
    ++allocations;
    ++liveBlocks;
    std::size_t largest = largestBlock.load();
    // A failed exchange reloads largest with the current value, so the loop ends once another
    // thread has stored something at least as big.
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
    // Only a null old pointer adds a live block; a resize trades one block for another. Null for
    // size 0 means the old block was freed, while null for any other size leaves it alive.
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

VstIntPtr VSTCALLBACK hostWithoutVersion(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

}  // namespace

TEST(Allocation, CreationTakesTheObjectAndTheCapabilityStringsOnly)
{
    // Loaded before the snapshot, so that loading is not charged to creation.
    mistvaleLibrary();
    AEffect* effect = nullptr;
    const Snapshot before;
    largestBlock = 0;
    effect = mistvaleLibrary().entryPoint("VSTPluginMain")(standardHostCallback);
    ASSERT_NE(effect, nullptr);
    const Snapshot created;
    EXPECT_LE(created.allocations - before.allocations, 8);
    EXPECT_GE(largestBlock.load(), sizeof(EngineState));  // the whole engine lives in the object
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(Snapshot().live, before.live);
}

TEST(Allocation, ProcessingAllocatesNothing)
{
    auto effect = newInstance();
    effect->setSampleRate(48000);
    effect->resume();
    const Stereo<float> inF = noise<float>(4096, 1);
    const Stereo<double> inD = noise<double>(4096, 2);
    Stereo<float> outF(4096);
    Stereo<double> outD(4096);
    float* inputsF[] = {const_cast<float*>(inF.left.data()), const_cast<float*>(inF.right.data())};
    float* outputsF[] = {outF.left.data(), outF.right.data()};
    double* inputsD[] = {const_cast<double*>(inD.left.data()), const_cast<double*>(inD.right.data())};
    double* outputsD[] = {outD.left.data(), outD.right.data()};

    const Snapshot before;
    for (VstInt32 frames : {4096, 1, 333, 0, -5}) {
        // The remainder keeps its sign: 4096 gives 0.5, 333 gives 0.25 and -5 gives -0.25, a
        // negative value.
        effect->setParameter(1, 0.25f + frames % 3 * 0.25f);
        effect->processReplacing(inputsF, outputsF, frames);
        effect->processDoubleReplacing(inputsD, outputsD, frames);
    }
    EXPECT_EQ(Snapshot().allocations, before.allocations);
}

TEST(Allocation, ClosingReleasesEverythingAndARefusedCreationKeepsNothing)
{
    mistvaleLibrary();
    const Snapshot before;
    for (int round = 0; round < 3; ++round) {
        auto effect = newInstance();
        effect->chunk();
        effect->chunk(true);
        effect->canDo("x2in2out");
    }
    // A host that answers 0 to everything, its version included, is refused; the live count below
    // covers this attempt too.
    EXPECT_EQ(mistvaleLibrary().entryPoint("main")(hostWithoutVersion), nullptr);
    EXPECT_EQ(Snapshot().live, before.live);
}

#else
TEST(Allocation, NeedsTheGnuCLibrary)
{
    GTEST_SKIP() << "allocation counting interposes the GNU C library's malloc";
}
#endif
