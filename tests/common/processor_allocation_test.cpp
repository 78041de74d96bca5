// Every heap allocation of this process is counted (tests/support/allocation_counter.h): preparing takes
// the scratch memory, and nothing after it allocates, whatever the calls, changes and bypass do.
#include "formats/common/effect_processor.h"

#include "tests/common/processor_harness.h"
#include "tests/support/allocation_counter.h"

#include <gtest/gtest.h>

namespace mistvale::tests {

TEST(ProcessorAllocation, OnlyPreparingTakesMemory)
{
    if (!kCountsAllocations) GTEST_SKIP() << "allocation counting interposes the GNU C library's malloc";
    auto processor = std::make_unique<EffectProcessor>();
    const AllocationCount beforePrepare = AllocationCount::now();
    ASSERT_TRUE(processor->prepare(48000.0f, 512));
    EXPECT_GT(AllocationCount::now().allocations, beforePrepare.allocations);

    Stereo<float> floats = noise<float>(4096, 1);
    Stereo<double> doubles = noise<double>(4096, 2);
    float* floatBuffers[] = {floats.left.data(), floats.right.data()};
    double* doubleBuffers[] = {doubles.left.data(), doubles.right.data()};
    std::vector<ChangeList> lists;
    for (int k = 0; k < 12; ++k)
        lists.emplace_back(std::vector<ParameterChange>{
            {k * 7, k % 5, 0.1 * k}, {300, kBypassIndex, k % 2 ? 1.0 : 0.0}, {-4, 6, 0.5}, {5000, 1, 0.3}});

    const AllocationCount before = AllocationCount::now();
    int list = 0;
    for (std::int32_t frames : {4096, 1, 333, 0, -5, 512}) {  // in place, longer than prepared, empty
        processor->process<float>(floatBuffers, floatBuffers, frames, &lists[list++]);
        processor->process<double>(doubleBuffers, doubleBuffers, frames, &lists[list++]);
    }
    processor->process<float>(nullptr, nullptr, 64, nullptr);
    processor->apply({0, 2, 0.5});
    processor->setBypass(true);
    processor->process<double>(doubleBuffers, doubleBuffers, 4096, nullptr);
    processor->restart();
    processor->core().tailFrames();
    ASSERT_TRUE(processor->prepare(44100.0f, 512));  // a new rate, the same longest block: the same memory
    processor->process<float>(floatBuffers, floatBuffers, 4096, nullptr);
    EXPECT_EQ(AllocationCount::now().allocations, before.allocations);
}

}  // namespace mistvale::tests
