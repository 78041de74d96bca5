// Every heap allocation of this process, the plug-in's included, is counted (allocation_counter.h):
// processing takes nothing on either path, with changes, flushes, bypass fades and calls longer
// than announced; releasing the last reference gives everything back.
#include "tests/support/allocation_counter.h"
#include "tests/vst3/vst3_plugin_under_test.h"

#include <gtest/gtest.h>

// Each test takes an AllocationCount snapshot, drives the plug-in and compares a later snapshot
// with it: the running total where nothing may be allocated, the live count where everything must
// come back. Whatever the test itself needs is built before the first snapshot or gone before the
// comparison. SetUp skips the tests where allocations are not counted, since equal counts would
// prove nothing there.
class Vst3Allocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kCountsAllocations) GTEST_SKIP() << "allocation counting interposes the GNU C library's malloc";
    }
};

TEST_F(Vst3Allocation, ProcessingAllocatesNothing)
{
    auto plugin = startedVst3Instance(48000.0, 1024);
    const Stereo<float> inF = noise<float>(4096, 1);
    const Stereo<double> inD = noise<double>(4096, 2);
    Stereo<float> outF(4096);
    Stereo<double> outD(4096);
    float* inputsF[] = {const_cast<float*>(inF.left.data()), const_cast<float*>(inF.right.data())};
    float* outputsF[] = {outF.left.data(), outF.right.data()};
    double* inputsD[] = {const_cast<double*>(inD.left.data()), const_cast<double*>(inD.right.data())};
    double* outputsD[] = {outD.left.data(), outD.right.data()};
    vst3host::ParameterChangeList changes;
    // The values come out as 0.25, 0.3 and 0.7495, and bypass goes on at 100 and off at 999, so a
    // long call fades both ways.
    for (int32 offset : {0, 100, 999}) {
        changes.add(1, offset, 0.25 + offset / 2000.0);
        changes.add(kBypassId, offset, offset == 100 ? 1.0 : 0.0);
    }
    changes.add(77, 5, 0.5);

    const AllocationCount before = AllocationCount::now();
    // 4096 is four times the announced 1024. The same change list serves each call, so in the
    // short ones some offsets lie past the end of the block.
    for (int32 frames : {4096, 1, 333, 0, 1024}) {
        plugin->process(inputsF, outputsF, frames, &changes);
        plugin->process(inputsD, outputsD, frames, &changes);
        plugin->process(outputsF, outputsF, frames, &changes);  // in place
        plugin->controller().setParamNormalized(kBypassId, frames % 2);
        plugin->controller().setParamNormalized(0, 0.5);
        plugin->processor().getTailSamples();
    }
    EXPECT_EQ(AllocationCount::now().allocations, before.allocations);
}

TEST_F(Vst3Allocation, ReleasingTheInstanceGivesEverythingBack)
{
    // Called ahead of the snapshot so that anything a first call keeps is not taken for a leak.
    mistvaleVst3();
    const AllocationCount before = AllocationCount::now();
    for (int round = 0; round < 3; ++round) {
        auto plugin = startedVst3Instance(44100.0, 512 << round);
        plugin->state();
        runVst3(*plugin, noise<float>(2048, 3));
        plugin->stop();
        // A second set-up replaces the first while the instance lives; the memory of both must be
        // back once it goes out of scope.
        plugin->setup(96000.0, 64);
    }
    EXPECT_EQ(AllocationCount::now().live, before.live);
}

// With the heap exhausted, creation and set-up say so and leave nothing behind.
TEST_F(Vst3Allocation, NoMemoryIsAResultCode)
{
    mistvaleVst3();
    PClassInfo info{};
    ASSERT_EQ(mistvaleVst3().factory().getClassInfo(0, &info), kResultOk);
    const AllocationCount before = AllocationCount::now();
    void* face = nullptr;
    refuseAllocations(true);
    const tresult created = mistvaleVst3().factory().createInstance(info.cid, IComponent::iid.bytes, &face);
    refuseAllocations(false);
    EXPECT_EQ(created, kOutOfMemory);
    EXPECT_EQ(face, nullptr);

    auto plugin = newVst3Instance();
    ProcessSetup setup{kRealtime, kSample32, 4096, 44100.0};
    refuseAllocations(true);
    const tresult prepared = plugin->processor().setupProcessing(&setup);
    refuseAllocations(false);
    EXPECT_EQ(prepared, kOutOfMemory);
    // The instance has to go before the count is compared, or its own memory would still be live.
    plugin.reset();
    EXPECT_EQ(AllocationCount::now().live, before.live);
}
