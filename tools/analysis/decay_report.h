// What the tool tells of an impulse response: per channel its length, peak, decay times, where
// the backward integral stopped and the floor met there, and T30 per octave band, as a
// plain-text table.
#pragma once

#include "tools/analysis/decay_analysis.h"

#include <string>
#include <vector>

struct ChannelDecay {
    double sampleRate = 44100.0;
    double lengthSeconds = 0.0;
    DecayAnalysis broadband;
    std::vector<DecayTime> bandT30;  // one per octave band; invalid where the band was left out
};

ChannelDecay measureChannel(const std::vector<double>& response, double sampleRate);

std::string decayTable(const ChannelDecay& left, const ChannelDecay& right);
