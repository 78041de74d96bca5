// Every heap allocation of this process, the LV2 binary's included, is counted, as in the VST
// effect's allocation test: instantiate takes the one instance block, run takes nothing, and
// cleanup and a failed instantiate (a refused rate, or no memory) leave nothing behind.
#include "tests/lv2/lv2_plugin_under_test.h"
#include "tests/support/allocation_counter.h"

#include <gtest/gtest.h>
#include <limits>

class Lv2Allocation : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kCountsAllocations) GTEST_SKIP() << "allocation counting interposes the GNU C library's malloc";
        mistvaleDescriptor();  // loading the library allocates; that is not the plug-in's doing
    }
};

TEST_F(Lv2Allocation, InstantiateTakesOneBlockHoldingTheWholeEngine)
{
    const LV2_Descriptor& d = mistvaleDescriptor();
    const AllocationCount before = AllocationCount::now();
    resetLargestAllocation();
    LV2_Handle handle = d.instantiate(&d, 48000, "/nonexistent/", nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(AllocationCount::now().allocations - before.allocations, 1);
    EXPECT_GE(largestAllocation(), sizeof(EngineState));
    d.cleanup(handle);
    EXPECT_EQ(AllocationCount::now().live, before.live);
}

TEST_F(Lv2Allocation, RunActivateAndDeactivateAllocateNothing)
{
    auto instance = Lv2Instance::create(48000);
    ASSERT_NE(instance, nullptr);
    instance->activate();
    const Stereo<float> in = noise<float>(4096, 1);
    Stereo<float> out(4096);
    instance->connectAudio(in.left.data(), in.right.data(), out.left.data(), out.right.data());

    const AllocationCount before = AllocationCount::now();
    for (std::uint32_t frames : {4096u, 1u, 333u, 0u}) {
        instance->controls[1] = 0.25f + frames % 3 * 0.25f;
        instance->controls[0] = frames == 1 ? std::numeric_limits<float>::quiet_NaN() : 0.5f;
        instance->run(frames);
        instance->deactivate();
        instance->activate();
    }
    instance->connect(kInputLeft, nullptr);
    instance->run(4096);
    EXPECT_EQ(AllocationCount::now().allocations, before.allocations);
}

TEST_F(Lv2Allocation, AFailedInstantiateReturnsNullAndTakesNothing)
{
    const LV2_Descriptor& d = mistvaleDescriptor();
    const AllocationCount before = AllocationCount::now();
    for (double rate : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e300})
        EXPECT_EQ(d.instantiate(&d, rate, "/nonexistent/", nullptr), nullptr) << rate;
    refuseAllocations(true);
    LV2_Handle withoutMemory = d.instantiate(&d, 48000, "/nonexistent/", nullptr);
    refuseAllocations(false);
    EXPECT_EQ(withoutMemory, nullptr);
    const AllocationCount after = AllocationCount::now();
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.live, before.live);
}
