/*
 * Builds the instances the VST3 tests run on, each created from the one module that builtPlugin
 * supplies.
 */
#include "tests/vst3/vst3_plugin_under_test.h"

#include "tests/support/built_plugin.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace mistvale::tests {

const Vst3Module& mistvaleVst3()
{
    return builtPlugin<Vst3Module>("MISTVALE_VST3", MISTVALE_VST3_PATH);
}

std::unique_ptr<Vst3Instance> newVst3Instance()
{
    std::string error;
    auto instance = Vst3Instance::create(mistvaleVst3(), &error);
    if (!instance) {
        ADD_FAILURE() << "no VST3 instance: " << error;
        // Callers dereference the result unchecked, and ADD_FAILURE alone would let execution
        // continue.
        std::abort();
    }
    return instance;
}

std::unique_ptr<Vst3Instance> startedVst3Instance(double rate, int32 maxBlock, int32 sampleSize)
{
    auto instance = newVst3Instance();
    // A failed setup or start marks the test failed but still returns the instance.
    EXPECT_EQ(instance->setup(rate, maxBlock, sampleSize), kResultOk);
    EXPECT_EQ(instance->start(), kResultOk);
    return instance;
}

}  // namespace mistvale::tests
