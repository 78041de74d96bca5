// The five parameters, in host order: one table that every plug-in format, its descriptions and
// the tests read, so a name, a default or a range is stated once.
#pragma once

#include "dsp/engine/block_controls.h"

struct ParameterInfo {
    const char* name;    // as hosts show it
    const char* symbol;  // an identifier, for formats that address parameters by name
    float defaultValue;
    float minimum;
    float maximum;
};

constexpr ParameterInfo kParameters[] = {
    {"Replace", "replace", 0.5f, 0.0f, 1.0f},  // new input against what the network keeps
    {"Derez", "derez", 1.0f, 0.0f, 1.0f},      // the network's reduced rate
    {"Filter", "filter", 1.0f, 0.0f, 1.0f},    // the rate of the output smoother
    {"Wider", "wider", 0.0f, 0.0f, 1.0f},      // blend of the four grid outputs into two channels
    {"Dry/Wet", "dry_wet", 1.0f, 0.0f, 1.0f},
};

constexpr int kParameterCount = static_cast<int>(sizeof kParameters / sizeof kParameters[0]);

// A value held to the parameters' common range [0, 1], a NaN (which no comparison passes) taken
// as 0: how a restored state and the network's gain treat what a host hands in.
constexpr float clampToUnit(float value)
{
    if (!(value >= 0.0f)) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

constexpr bool everyRangeIsTheUnit()
{
    for (const ParameterInfo& p : kParameters)
        if (p.minimum != 0.0f || p.maximum != 1.0f) return false;
    return true;
}
static_assert(everyRangeIsTheUnit(), "clampToUnit holds to [0, 1], the range of every parameter");

// The values in parameter order, as the block controls take them.
constexpr ParameterValues parameterValues(const float (&values)[kParameterCount])
{
    return {values[0], values[1], values[2], values[3], values[4]};
}

constexpr ParameterValues kDefaultParameterValues = {kParameters[0].defaultValue, kParameters[1].defaultValue,
                                                     kParameters[2].defaultValue, kParameters[3].defaultValue,
                                                     kParameters[4].defaultValue};
