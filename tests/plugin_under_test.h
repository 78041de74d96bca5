// The built plug-in file, loaded once per test process through our own host, as a DAW would.
#pragma once

#include "host/hosted_effect.h"

#include <cstdint>
#include <memory>

const PluginLibrary& mistvaleLibrary();

// A new, opened instance through VSTPluginMain (or the given entry name).
std::unique_ptr<HostedEffect> newInstance(const char* entryName = "VSTPluginMain");

struct NoiseSeeds {
    std::uint32_t left;
    std::uint32_t right;
};

// Seeds the C runtime's generator, which the plug-in shares with this process, so that the next
// instance starts from known noise states; returns those states.
NoiseSeeds reseedRuntime(unsigned seed);
