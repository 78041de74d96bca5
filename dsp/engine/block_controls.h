// The constants of one processing call, derived once from the five parameters and the host's
// sample rate before the first frame. A parameter change therefore lands at a block boundary,
// as a step: nothing is ramped within a block.
#pragma once

#include "dsp/parameters.h"

#include <cstdint>

namespace mistvale::dsp {

struct BlockControls {
    double inputGain;       // weight of each input sample in the accumulators
    double feedbackGain;    // 1/32 ("Replace" 0) to 1/16 ("Replace" 1)
    double derezIncrement;  // network clock increment, also an input weight
    double derezSpan;       // scales the network clock into the first interpolation
    double filterIncrement;
    double filterSpan;
    double widthBlend;  // "Wider" mapped to 0 to 2
    double wetGain;
    double dryGain;
};

// A reduced-rate clock: it fires every `steps` or `steps` + 1 frames.
struct ClockControls {
    std::int32_t steps;  // 1 to 10000
    double increment;
    double span;
};

// The amount squared over the rate scale gives roughly the same clock in hertz at any rate.
ClockControls deriveClock(float amount, double overallScale);

BlockControls deriveBlockControls(const ParameterValues& parameters, float sampleRate);

// Frames from one firing of a clock of this increment to the next, as the sample loop steps it:
// the phase restarts from 0 and fires once the sum of increments passes 1, so this is `steps` or
// `steps` + 1 depending on how the sum rounds.
int framesPerFiring(double increment);

}  // namespace mistvale::dsp
