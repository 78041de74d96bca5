// The factory presets: one declaration each, from which the build writes the .fxp files, the
// LV2 bundle its presets, and which mistvale-render lists and applies by name. They span the
// engine: from its shortest decay to its longest, dark and bright, narrow and wide. The decay
// times in the README are measured from these values with mistvale-render --impulse.
#pragma once

#include "dsp/parameters.h"

#include <cctype>
#include <cstring>
#include <string>

struct FactoryPreset {
    const char* name;  // one word: a file name, a command-line value and a host's menu entry alike
    const char* description;
    ParameterValues values;  // Replace, Derez, Filter, Wider, Dry/Wet
};

constexpr FactoryPreset kFactoryPresets[] = {
    {"Booth", "the shortest decay: a small, dry, narrow space for speech", {0.0f, 1.0f, 1.0f, 0.5f, 0.35f}},
    {"Room", "a soft-edged room for voices and acoustic instruments", {0.2f, 1.0f, 0.5f, 0.25f, 0.35f}},
    {"Plate", "bright and wide, for snares and vocals", {0.45f, 1.0f, 0.8f, 1.0f, 0.5f}},
    {"Hall", "a full concert hall, its decay even across the octaves", {0.6f, 1.0f, 0.6f, 0.0f, 0.4f}},
    {"Vault", "dark and grainy: the network at half its rate", {0.5f, 0.5f, 0.3f, 0.0f, 0.5f}},
    {"Crypt", "darker still, a slow and muffled stone space", {0.5f, 0.4f, 0.25f, 0.75f, 0.5f}},
    {"Cathedral", "a long, warm decay for pads and choirs", {0.75f, 0.6f, 0.5f, 0.0f, 0.5f}},
    {"Bloom", "the longest: a bright, wide wash that rings on", {0.84f, 1.0f, 1.0f, 1.0f, 1.0f}},
};

constexpr int kFactoryPresetCount = static_cast<int>(std::size(kFactoryPresets));

// The preset of that name (in any case), or null.
inline const FactoryPreset* factoryPreset(const std::string& name)
{
    for (const FactoryPreset& preset : kFactoryPresets) {
        const std::size_t length = std::strlen(preset.name);
        if (name.size() != length) continue;
        bool same = true;
        for (std::size_t i = 0; i < length && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) ==
                   std::tolower(static_cast<unsigned char>(preset.name[i]));
        if (same) return &preset;
    }
    return nullptr;
}
