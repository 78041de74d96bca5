// Every heap allocation of this process, the plug-in's included, is counted (allocation_counter.h):
// beside the suite over every format, what VST3 adds: a want of memory is told as its result code.
#include "tests/support/allocation_counter.h"
#include "tests/vst3/vst3_plugin_under_test.h"

#include <gtest/gtest.h>

namespace mistvale::tests {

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

}  // namespace mistvale::tests
