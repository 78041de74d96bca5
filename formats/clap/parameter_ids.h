// The parameters as a CLAP host addresses them: the table's parameters under their indices as
// ids (0 to 4), then the host bypass, which this format declares itself under a fixed id of its
// own. Ids are saved in host projects and automation: never renumber them.
#pragma once

#include "dsp/parameters.h"
#include "formats/clap/clap_abi.h"
#include "formats/common/effect_processor.h"

constexpr clap_id kBypassParamId = 100;
static_assert(kBypassParamId >= static_cast<clap_id>(kParameterCount), "the bypass id lies outside the table's ids");

// The host's parameter list: the table's rows in order, then the bypass.
constexpr std::uint32_t kClapParamCount = static_cast<std::uint32_t>(kParameterCount) + 1;

// The EffectProcessor index an id names (0 to kParameterCount - 1, or kBypassIndex), or -1.
constexpr int processorIndexOf(clap_id id)
{
    if (id < static_cast<clap_id>(kParameterCount)) return static_cast<int>(id);
    return id == kBypassParamId ? kBypassIndex : -1;
}
