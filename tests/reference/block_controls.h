// The straightforward engine's per-block constants, derived from the five parameter floats and
// the host's rate by the C runtime's pow, fmax and fmin, in the order the algorithm states them.
#pragma once

#include "dsp/parameters.h"

namespace mistvale::reference {

struct BlockControls {
    double inputGain;
    double feedbackGain;
    double derezIncrement;
    double derezSpan;
    double filterIncrement;
    double filterSpan;
    double widthBlend;
    double wetGain;
    double dryGain;
};

BlockControls deriveBlockControls(const ParameterValues& parameters, float sampleRate);

}  // namespace mistvale::reference
