/*
 * Supplies the tests with one shared plug-in library, fresh instances from it, and known noise
 * seeds. A library that does not load or an entry point that gives no instance aborts the process,
 * so callers need not check for null.
 */
#include "tests/support/plugin_under_test.h"

#include "dsp/engine/noise.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

const PluginLibrary& mistvaleLibrary()
{
    static const std::unique_ptr<PluginLibrary> library = [] {
        const char* overridePath = std::getenv("MISTVALE_PLUGIN");
        const std::string path = overridePath ? overridePath : MISTVALE_PLUGIN_PATH;
        std::string error;
        auto loaded = PluginLibrary::load(path, &error);
        if (!loaded) {
            ADD_FAILURE() << "cannot load " << path << ": " << error;
            std::abort();
        }
        return loaded;
    }();
    return *library;
}

std::unique_ptr<HostedEffect> newInstance(const char* entryName)
{
    auto effect = HostedEffect::create(mistvaleLibrary(), entryName);
    if (!effect) {
        ADD_FAILURE() << "the entry point " << entryName << " gave no instance";
        std::abort();
    }
    return effect;
}

NoiseSeeds reseedRuntime(unsigned seed)
{
    std::srand(seed);
    // Braced initialisers run left to right, so the left seed comes from the first draws, as the
    // prediction needs.
    NoiseSeeds seeds{seedNoise(std::rand), seedNoise(std::rand)};
    // Rewinds the generator, so the next instance draws the same numbers again. Any other rand()
    // call in between would shift them.
    std::srand(seed);
    return seeds;
}
