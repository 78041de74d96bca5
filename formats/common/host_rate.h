// A rate a host hands in as a double (VST3's set-up, CLAP's activation, LV2's instantiation), as
// the engine takes it: the float the VST 2.4 effSetSampleRate carries.
#pragma once

#include "formats/common/narrow_to_float.h"

#include <cmath>

namespace mistvale::formats {

// True, with the rate in `rate`, for a positive finite float; false, leaving `rate` alone, for
// one that is no rate to run at: NaN, infinite, zero, negative, beyond the float range, or so
// small that it rounds to zero.
inline bool hostSampleRate(double given, float& rate)
{
    const float asFloat = narrowToFloat(given);
    if (!(asFloat > 0.0f) || !std::isfinite(asFloat)) return false;
    rate = asFloat;
    return true;
}

}  // namespace mistvale::formats
