// The factory presets: one declaration each, from which the build writes the .fxp files, the
// LV2 bundle its presets, and which mistvale-render lists and applies by name. They span the
// engine: from its shortest decay to its longest, dark and bright, narrow and wide. The decay
// times in the README are measured from these values with mistvale-render --impulse.
#pragma once

#include "dsp/chosen_values.h"
#include "dsp/parameters.h"

#include <cctype>
#include <cstring>
#include <string>

namespace mistvale {

struct FactoryPreset {
    const char* name;  // one word: a file name, a command-line value and a host's menu entry alike
    const char* description;
    ParameterValues values;  // every parameter named, so that a new default changes no preset
};

constexpr FactoryPreset kFactoryPresets[] = {
    {"Booth", "the shortest decay: a small, dry, narrow space for speech",
     withValues({{ParameterId::replace, 0.0f},
                 {ParameterId::derez, 1.0f},
                 {ParameterId::filter, 1.0f},
                 {ParameterId::wider, 0.5f},
                 {ParameterId::dryWet, 0.35f}})},
    {"Room", "a soft-edged room for voices and acoustic instruments",
     withValues({{ParameterId::replace, 0.2f},
                 {ParameterId::derez, 1.0f},
                 {ParameterId::filter, 0.5f},
                 {ParameterId::wider, 0.25f},
                 {ParameterId::dryWet, 0.35f}})},
    {"Plate", "bright and wide, for snares and vocals",
     withValues({{ParameterId::replace, 0.45f},
                 {ParameterId::derez, 1.0f},
                 {ParameterId::filter, 0.8f},
                 {ParameterId::wider, 1.0f},
                 {ParameterId::dryWet, 0.5f}})},
    {"Hall", "a full concert hall, its decay even across the octaves",
     withValues({{ParameterId::replace, 0.6f},
                 {ParameterId::derez, 1.0f},
                 {ParameterId::filter, 0.6f},
                 {ParameterId::wider, 0.0f},
                 {ParameterId::dryWet, 0.4f}})},
    {"Vault", "dark and grainy: the network at half its rate",
     withValues({{ParameterId::replace, 0.5f},
                 {ParameterId::derez, 0.5f},
                 {ParameterId::filter, 0.3f},
                 {ParameterId::wider, 0.0f},
                 {ParameterId::dryWet, 0.5f}})},
    {"Crypt", "darker still, a slow and muffled stone space",
     withValues({{ParameterId::replace, 0.5f},
                 {ParameterId::derez, 0.4f},
                 {ParameterId::filter, 0.25f},
                 {ParameterId::wider, 0.75f},
                 {ParameterId::dryWet, 0.5f}})},
    {"Cathedral", "a long, warm decay for pads and choirs",
     withValues({{ParameterId::replace, 0.75f},
                 {ParameterId::derez, 0.6f},
                 {ParameterId::filter, 0.5f},
                 {ParameterId::wider, 0.0f},
                 {ParameterId::dryWet, 0.5f}})},
    {"Bloom", "the longest: a bright, wide wash that rings on",
     withValues({{ParameterId::replace, 0.84f},
                 {ParameterId::derez, 1.0f},
                 {ParameterId::filter, 1.0f},
                 {ParameterId::wider, 1.0f},
                 {ParameterId::dryWet, 1.0f}})},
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

}  // namespace mistvale
