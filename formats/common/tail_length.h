// How long the reverb keeps sounding after its input stops: the figure a host asks for so that it
// goes on processing while the tail rings and stops calling once it has died away.
#pragma once

#include "dsp/parameters.h"

#include <cstdint>

namespace mistvale::formats {

constexpr std::uint64_t kEndlessTail = UINT64_MAX;

// Frames an impulse response takes, at these settings and this rate, to fall 96 dB below the peak
// of its reverberant part: from the network's loop gain, its circulation lengths and the two
// clocks, never shorter than a measured response by more than a few per cent. 0 where nothing
// rings on ("Dry/Wet" 0: the output is the input); kEndlessTail where the response never falls
// that far ("Replace" 1: the network keeps its content; a NaN "Dry/Wet") or the figure does not
// fit. The dry part of the output ends with the input, so a "Dry/Wet" below 1 only makes the
// whole response fall below its peak sooner.
std::uint64_t tailLengthFrames(const ParameterValues& values, float sampleRate);

}  // namespace mistvale::formats
