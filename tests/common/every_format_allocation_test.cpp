// Every heap allocation of this process, the plug-in's included, is counted (allocation_counter.h):
// what creating an instance of this program's format takes (the whole engine inside it), that
// processing and every other call of the audio thread take nothing, that the end of an instance
// gives everything back, and that a creation or a start refused (for want of memory or for what
// the host asked) keeps nothing.
#include "tests/common/format_suite.h"
#include "tests/support/allocation_counter.h"

namespace mistvale::tests {

class Allocation : public FormatCase {
protected:
    void SetUp() override
    {
        if (!kCountsAllocations) GTEST_SKIP() << "allocation counting interposes the GNU C library's malloc";
        FormatCase::SetUp();  // loading the file allocates; that is not the plug-in's doing
    }
};
MISTVALE_FOR_EVERY_FORMAT(Allocation, nullptr);

TEST_P(Allocation, CreationHoldsTheWholeEngineInAFewBlocks)
{
    const AllocationCount before = AllocationCount::now();
    resetLargestAllocation();
    void* instance = format().createBare();
    ASSERT_NE(instance, nullptr);
    const AllocationCount created = AllocationCount::now();
    EXPECT_LE(created.allocations - before.allocations, offers().mostCreationAllocations);
    EXPECT_GE(largestAllocation(), sizeof(EngineState));  // the whole engine lives in the instance
    format().destroyBare(instance);
    EXPECT_EQ(AllocationCount::now().live, before.live);
}

TEST_P(Allocation, ProcessingAllocatesNothing)
{
    auto plugin = format().create();
    ASSERT_TRUE(plugin->start(48000.0, 1024));
    BlockBuffers<float> floats(noise<float>(4096, 1));
    BlockBuffers<double> doubles(noise<double>(4096, 2));
    std::vector<BlockChange> within;
    for (std::int32_t offset : {0, 17, 900, 5000})
        within.push_back({offset, offset % kParameterCount, 0.25 + offset % 3 * 0.25});
    within.push_back({3000, 0, 1.0});  // an endless tail: a format that tells its host, tells it
    if (offers().bypass) {
        within.push_back({100, kBypassIndex, 1.0});
        within.push_back({3000, kBypassIndex, 0.0});
    }
    within.push_back({5, 77, 0.5});  // no parameter of ours
    const auto changes = plugin->prepare(within);
    const auto between = plugin->prepare({{0, 1, 0.5}, {0, offers().bypass ? kBypassIndex : 2, 1.0}});
    std::vector<std::int32_t> frameCounts = {4096, 1, 333, 1024};
    frameCounts.insert(frameCounts.end(), offers().emptyCalls.begin(), offers().emptyCalls.end());

    const AllocationCount before = AllocationCount::now();
    for (std::int32_t frames : frameCounts) {
        plugin->process(floats.inputs, floats.outputs, frames, changes.get());
        if (offers().doublePath) plugin->process(doubles.inputs, doubles.outputs, frames, changes.get());
        plugin->process(floats.inputs, floats.inputs, frames, changes.get());  // in place
        plugin->process(floats.inputs, floats.outputs, frames);
        plugin->apply(*between);
        plugin->tail();
    }
    plugin->otherAudioCalls();
    plugin->process(floats.inputs, floats.outputs, 4096);
    EXPECT_EQ(AllocationCount::now().allocations, before.allocations);
}

// Instances started, run, saved, asked what else their host asks, started again at another rate
// and ended, round after round: nothing is left.
TEST_P(Allocation, TheEndOfAnInstanceGivesEverythingBack)
{
    const AllocationCount before = AllocationCount::now();
    for (int round = 0; round < 3; ++round) {
        auto plugin = format().create();
        ASSERT_TRUE(plugin->start(44100.0, 512 << round));
        plugin->saveState();
        plugin->otherHostCalls(round);
        runThrough(*plugin, offers(), noise<float>(2048, 3));
        plugin->restart(96000.0, 64);
        runThrough(*plugin, offers(), noise<float>(256, 4));
    }
    EXPECT_EQ(AllocationCount::now().live, before.live);
}

TEST_P(Allocation, ACreationWithoutMemoryFailsAndKeepsNothing)
{
    const AllocationCount before = AllocationCount::now();
    refuseAllocations(true);
    void* instance = format().createBare();
    refuseAllocations(false);
    EXPECT_EQ(instance, nullptr);
    if (instance) format().destroyBare(instance);
    EXPECT_EQ(AllocationCount::now().live, before.live);
}

// A host the format cannot work with, or a rate it cannot run at: no instance, and nothing taken.
TEST_P(Allocation, ARefusedCreationTakesNothing)
{
    for (const FormatUnderTest::Refusal& refusal : format().refusedCreations()) {
        SCOPED_TRACE(refusal.name);
        const AllocationCount before = AllocationCount::now();
        EXPECT_TRUE(refusal.attempt());
        const AllocationCount after = AllocationCount::now();
        EXPECT_EQ(after.live, before.live);
        EXPECT_EQ(after.allocations, before.allocations);
    }
}

// A start sets aside what the bypass and its fades need where the format has them (or, for LV2,
// makes the instance): without memory it is refused, and the instance starts once memory is back.
// A format that needs none starts regardless.
TEST_P(Allocation, AStartWithoutMemoryIsRefusedOrNeedsNone)
{
    auto plugin = format().create();
    refuseAllocations(true);
    const bool started = plugin->start(44100.0, 4096);
    refuseAllocations(false);
    EXPECT_EQ(started, !offers().startNeedsMemory);
    if (!started) {
        EXPECT_TRUE(plugin->start(44100.0, 4096));
    }
    runThrough(*plugin, offers(), noise<float>(512, 5));  // every call taken
}

}  // namespace mistvale::tests
