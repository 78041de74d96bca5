/*
 * Gives tests hosted instances of one shared plug-in library, ending the program if an instance
 * cannot be created, and makes their noise seeds predictable.
 */
#include "tests/support/plugin_under_test.h"

#include "tests/support/built_plugin.h"

#include "dsp/engine/noise.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace mistvale::tests {

const PluginLibrary& mistvaleLibrary()
{
    return builtPlugin<PluginLibrary>("MISTVALE_PLUGIN", MISTVALE_PLUGIN_PATH);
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
    NoiseSeeds seeds{seedNoise(std::rand), seedNoise(std::rand)};
    // Rewinds the generator after the two draws, so that the next instance draws these same
    // values.
    std::srand(seed);
    return seeds;
}

}  // namespace mistvale::tests
