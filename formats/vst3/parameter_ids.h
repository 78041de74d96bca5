// The parameters as a VST3 host addresses them: the table's five under their own ids 0 to 4, in
// table order, then the host's bypass switch and the program change, which only this format
// declares.
#pragma once

#include "dsp/parameters.h"
#include "formats/common/effect_processor.h"
#include "formats/vst3/vst3_types.h"

namespace vst3 {

// Fixed for good, like the class ID: hosts store them with automation and sessions.
constexpr ParamID kBypassParamId = 100;
constexpr ParamID kProgramParamId = 101;
static_assert(kBypassParamId >= static_cast<ParamID>(kParameterCount), "the bypass must not take a table id");

// What the controller lists: the table, the bypass, the program change.
constexpr int32 kListedParameterCount = kParameterCount + 2;

// The program change is the component's own: it loads a factory preset's values and never
// reaches the processor as such.
constexpr int kProgramIndex = kBypassIndex + 1;

// A host's parameter id as the processor's index (kBypassIndex for the bypass), kProgramIndex
// for the program change, or -1.
constexpr int processorIndexOf(ParamID id)
{
    if (id < static_cast<ParamID>(kParameterCount)) return static_cast<int>(id);
    if (id == kBypassParamId) return kBypassIndex;
    return id == kProgramParamId ? kProgramIndex : -1;
}

}  // namespace vst3
