// The parameters as a VST3 host addresses them: the table's five under their own ids 0 to 4, in
// table order, and the host's bypass switch, which only this format declares.
#pragma once

#include "dsp/parameters.h"
#include "formats/common/effect_processor.h"
#include "formats/vst3/vst3_types.h"

namespace vst3 {

// Fixed for good, like the class ID: hosts store it with automation and sessions.
constexpr ParamID kBypassParamId = 100;
static_assert(kBypassParamId >= static_cast<ParamID>(kParameterCount), "the bypass must not take a table id");

// What the controller lists: the table, then the bypass.
constexpr int32 kListedParameterCount = kParameterCount + 1;

// A host's parameter id as the processor's index (kBypassIndex for the bypass), or -1.
constexpr int processorIndexOf(ParamID id)
{
    if (id < static_cast<ParamID>(kParameterCount)) return static_cast<int>(id);
    return id == kBypassParamId ? kBypassIndex : -1;
}

}  // namespace vst3
