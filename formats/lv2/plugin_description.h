// What the LV2 plug-in declares to a host: its URI and its ports in index order. The wrapper and
// the generated Turtle description both read this, so the two can never disagree.
#pragma once

#include "dsp/parameters.h"

#include <cstdint>

constexpr const char* kPluginUri = "urn:quillforge:mistvale";

// The stereo pair in, the stereo pair out, then one control per parameter in table order.
enum AudioPort : std::uint32_t { kInputLeft, kInputRight, kOutputLeft, kOutputRight, kAudioPortCount };
constexpr std::uint32_t kFirstControlPort = kAudioPortCount;
constexpr std::uint32_t kPortCount = kFirstControlPort + kParameterCount;

struct AudioPortInfo {
    const char* symbol;
    const char* name;
    bool isInput;
};

constexpr AudioPortInfo kAudioPorts[kAudioPortCount] = {
    {"in_l", "In L", true},
    {"in_r", "In R", true},
    {"out_l", "Out L", false},
    {"out_r", "Out R", false},
};
