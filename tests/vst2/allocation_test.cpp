// Every heap allocation of this process, the plug-in's included, is counted (allocation_counter.h).
// This shows what creation takes, that processing takes nothing, and that closing gives
// everything back.
#include "tests/support/allocation_counter.h"
#include "tests/support/engine_harness.h"
#include "tests/support/plugin_under_test.h"

#include <gtest/gtest.h>

namespace {

// Answers 0 to every request, the version query included. The last test expects creation to return
// null for such a host.
VstIntPtr VSTCALLBACK hostWithoutVersion(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

}  // namespace

// A skip in SetUp keeps the test body from running, so no count is compared where nothing is
// counted.
class Allocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kCountsAllocations) GTEST_SKIP() << "allocation counting interposes the GNU C library's malloc";
    }
};

TEST_F(Allocation, CreationTakesTheObjectAndTheCapabilityStringsOnly)
{
    // Called ahead of the baseline so that what its first use allocates is not charged to
    // creation.
    mistvaleLibrary();
    AEffect* effect = nullptr;
    const AllocationCount before = AllocationCount::now();
    resetLargestAllocation();
    effect = mistvaleLibrary().entryPoint("VSTPluginMain")(standardHostCallback);
    ASSERT_NE(effect, nullptr);
    const AllocationCount created = AllocationCount::now();
    EXPECT_LE(created.allocations - before.allocations, 8);
    EXPECT_GE(largestAllocation(), sizeof(EngineState));  // the whole engine lives in the object
    // effClose frees the object, so `effect` must not be used after this.
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(AllocationCount::now().live, before.live);
}

TEST_F(Allocation, ProcessingAllocatesNothing)
{
    auto effect = newInstance();
    effect->setSampleRate(48000);
    effect->resume();
    // Buffers and noise are allocated before the baseline, leaving only the plug-in's calls in the
    // measured stretch.
    BlockBuffers<float> floats(noise<float>(4096, 1));
    BlockBuffers<double> doubles(noise<double>(4096, 2));

    const AllocationCount before = AllocationCount::now();
    for (VstInt32 frames : {4096, 1, 333, 0, -5}) {
        // The remainder keeps the sign: 4096 gives 0.5, 333 gives 0.25, and -5 gives -0.25, a
        // value below the normal range.
        effect->setParameter(1, 0.25f + frames % 3 * 0.25f);
        effect->processReplacing(floats.inputs, floats.outputs, frames);
        effect->processDoubleReplacing(doubles.inputs, doubles.outputs, frames);
    }
    EXPECT_EQ(AllocationCount::now().allocations, before.allocations);
}

TEST_F(Allocation, ClosingReleasesEverythingAndARefusedCreationKeepsNothing)
{
    mistvaleLibrary();
    const AllocationCount before = AllocationCount::now();
    for (int round = 0; round < 3; ++round) {
        auto effect = newInstance();
        effect->chunk();
        effect->chunk(true);
        effect->canDo("x2in2out");
    }
    EXPECT_EQ(mistvaleLibrary().entryPoint("main")(hostWithoutVersion), nullptr);
    // Compares live allocations, not the total: the rounds may allocate, but each must have
    // released its instance and chunks by now.
    EXPECT_EQ(AllocationCount::now().live, before.live);
}
