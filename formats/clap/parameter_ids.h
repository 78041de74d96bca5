// The parameters as a CLAP host lists them: the host list's rows (formats/common/host_parameters.h)
// up to the bypass; the program change is not among them, as CLAP hosts find the factory
// programs through preset discovery. Ids are saved in host projects and automation.
#pragma once

#include "formats/clap/clap_abi.h"
#include "formats/common/host_parameters.h"

#include <cstdint>

namespace mistvale::formats::clap {

constexpr std::uint32_t kClapParamCount = static_cast<std::uint32_t>(kBypassIndex) + 1;

// The row, which is also the EffectProcessor's index, of an id a CLAP host names, or -1.
constexpr int clapParameterRow(clap_id id)
{
    const int row = hostParameterRow(id);
    return row >= 0 && row < static_cast<int>(kClapParamCount) ? row : -1;
}

}  // namespace mistvale::formats::clap
