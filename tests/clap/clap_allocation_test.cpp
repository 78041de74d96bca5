// Every heap allocation of this process, the plug-in's included, is counted (allocation_counter.h):
// the audio thread's calls take nothing, activation sets aside what the fades need, and
// destroying an instance gives everything back.
#include "tests/clap/clap_plugin_under_test.h"
#include "tests/support/allocation_counter.h"

#include <gtest/gtest.h>

namespace {

class ClapAllocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kCountsAllocations) GTEST_SKIP() << "allocation counting interposes the GNU C library's malloc";
    }
};

}  // namespace

TEST_F(ClapAllocation, TheAudioThreadsCallsAllocateNothing)
{
    ClapHost host;
    // Creation and activation come before the baseline, since activation is allowed to allocate.
    auto instance = startedClapInstance(1, host, 48000, 1024);
    const Stereo<float> inF = noise<float>(4096, 1);
    const Stereo<double> inD = noise<double>(4096, 2);
    Stereo<float> outF(4096);
    Stereo<double> outD(4096);
    float* inputsF[] = {const_cast<float*>(inF.left.data()), const_cast<float*>(inF.right.data())};
    float* outputsF[] = {outF.left.data(), outF.right.data()};
    double* inputsD[] = {const_cast<double*>(inD.left.data()), const_cast<double*>(inD.right.data())};
    double* outputsD[] = {outD.left.data(), outD.right.data()};
    ClapEventList events, flushed;
    // Frame 17 sets parameter 2 to 0.75, and frame 5000 sets parameter 0 to 0.75. That last time
    // lies beyond even the longest block of 4096 frames.
    for (std::uint32_t t : {0u, 17u, 900u, 5000u}) events.addParamValue(t, t % 5, 0.25 + t % 3 * 0.25);
    events.addParamValue(100, 100, 1.0);
    events.addParamValue(3000, 100, 0.0);
    flushed.addParamValue(0, 0, 1.0);  // the endless tail: the host is told

    const AllocationCount before = AllocationCount::now();
    // The same event list serves each length, so the shorter blocks also meet events timed past
    // their end.
    for (std::uint32_t frames : {4096u, 1u, 333u, 0u}) {
        instance->process<float>(inputsF, outputsF, frames, events.list());
        instance->process<double>(inputsD, outputsD, frames, events.list());
        instance->process<float>(inputsF, inputsF, frames, events.list());  // in place
    }
    instance->params().flush(instance->plugin(), flushed.list(), ClapHost::discardingOutputEvents());
    instance->process<double>(inputsD, outputsD, 4096, nullptr);
    instance->tail().get(instance->plugin());
    instance->reset();
    instance->stopProcessing();
    instance->startProcessing();
    EXPECT_EQ(AllocationCount::now().allocations, before.allocations);
    // Shows that the host really was notified of a tail change during this test, so the count
    // above is not zero merely because that path was never taken.
    EXPECT_GE(host.tailChanges.load(), 1);
}

TEST_F(ClapAllocation, DestroyReleasesEverything)
{
    mistvaleClap();
    const AllocationCount before = AllocationCount::now();
    for (int round = 0; round < 3; ++round) {
        // Declared before the instance and so destroyed after it: the host outlives the plug-in
        // that holds on to it.
        ClapHost host;
        auto instance = startedClapInstance(2, host, 44100, 8192);
        MemoryOStream out(3);
        instance->state().save(instance->plugin(), out.stream());
        out.bytes.clear();
        // clear alone keeps the capacity; this asks for the memory back as well.
        out.bytes.shrink_to_fit();
    }
    EXPECT_EQ(AllocationCount::now().live, before.live);
}

TEST_F(ClapAllocation, AnActivationWithoutMemoryIsRefused)
{
    ClapHost host;
    auto instance = newClapInstance(host);
    // Only the activation runs while allocations are refused. Its result is kept in a variable and
    // checked after they are allowed again, because a failing expectation needs memory for its
    // message.
    refuseAllocations(true);
    const bool activated = instance->activate(44100, 1, 4096);
    refuseAllocations(false);
    EXPECT_FALSE(activated);
    // The same instance must accept the same activation once memory is available, so a refused
    // attempt may not leave it half activated.
    EXPECT_TRUE(instance->activate(44100, 1, 4096));
}
