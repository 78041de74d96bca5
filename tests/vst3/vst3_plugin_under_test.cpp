/*
 * Loads the bundle on first use and makes every test instance from that one module. The path comes
 * from the environment, or else from the build. Starting an instance means setup, then start; a
 * failure there is only recorded, while a missing module or instance ends the process.
 */
#include "tests/vst3/vst3_plugin_under_test.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

const Vst3Module& mistvaleVst3()
{
    static const std::unique_ptr<Vst3Module> module = [] {
        const char* overridePath = std::getenv("MISTVALE_VST3");
        const std::string path = overridePath ? overridePath : MISTVALE_VST3_PATH;
        std::string error;
        auto loaded = Vst3Module::load(path, &error);
        if (!loaded) {
            ADD_FAILURE() << "cannot load " << path << ": " << error;
            std::abort();
        }
        return loaded;
    }();
    // The static owner keeps this reference valid until the process exits.
    return *module;
}

std::unique_ptr<Vst3Instance> newVst3Instance()
{
    std::string error;
    auto instance = Vst3Instance::create(mistvaleVst3(), &error);
    if (!instance) {
        ADD_FAILURE() << "no VST3 instance: " << error;
        std::abort();
    }
    return instance;
}

std::unique_ptr<Vst3Instance> startedVst3Instance(double rate, int32 maxBlock, int32 sampleSize)
{
    auto instance = newVst3Instance();
    EXPECT_EQ(instance->setup(rate, maxBlock, sampleSize), kResultOk);
    EXPECT_EQ(instance->start(), kResultOk);
    return instance;
}
