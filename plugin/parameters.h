// The five parameters, in host order.
#pragma once

#include "vst/aeffect.h"

struct ParameterInfo {
    const char* name;
    float defaultValue;
};

constexpr ParameterInfo kParameters[] = {
    {"Replace", 0.5f},  // new input against what the network keeps
    {"Derez", 1.0f},    // the network's reduced rate
    {"Filter", 1.0f},   // the rate of the output smoother
    {"Wider", 0.0f},    // blend of the four grid outputs into two channels
    {"Dry/Wet", 1.0f},
};

constexpr VstInt32 kParameterCount = static_cast<VstInt32>(sizeof kParameters / sizeof kParameters[0]);
