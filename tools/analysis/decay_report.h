// What the tool tells of an impulse response: per channel its length, peak, decay times, where
// the backward integral stopped and the floor met there, and T30 per octave band, as a
// plain-text table.
#pragma once

#include "tools/analysis/decay_analysis.h"

#include <string>
#include <vector>

namespace mistvale::tools {

struct ChannelDecay {
    std::string name;  // "left", "right" or "mono"
    double sampleRate = 44100.0;
    double lengthSeconds = 0.0;
    DecayAnalysis broadband;
    std::vector<DecayTime> bandT30;  // one per octave band; invalid where the band was left out
};

ChannelDecay measureChannel(const std::string& name, const std::vector<double>& response, double sampleRate);

// The table of one channel or two, a row and a column each.
std::string decayTable(const std::vector<ChannelDecay>& channels);

// Each of the `responses` measured: one, named mono, or two, named left and right.
std::vector<ChannelDecay> measureChannels(const std::vector<std::vector<double>>& responses, double sampleRate);

}  // namespace mistvale::tools
