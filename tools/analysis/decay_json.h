// The decay table as JSON, for reports that programs read: per channel its length, peak, EDT, T20
// and T30, where the backward integral stopped and the floor it met, and T30 per octave band
// (null where a figure could not be measured).
#pragma once

#include "tools/analysis/decay_report.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace mistvale::tools {

nlohmann::ordered_json decayJson(const std::vector<ChannelDecay>& channels);

// A linear level in dBFS, null for silence.
nlohmann::ordered_json dbfs(double linear);

}  // namespace mistvale::tools
