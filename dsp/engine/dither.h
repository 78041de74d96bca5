// The float path's last step: a dither scaled to the float exponent of the output, at most about
// 0.91 of a float step, added to the unrounded double before the single rounding to float.
// Digital silence therefore leaves as noise near 5e-8 rather than as exact zeros.
#pragma once

namespace mistvale::dsp {

constexpr double kNoiseCentre = 2147483647.0;
constexpr double kNoiseScale = 5.5e-36;

}  // namespace mistvale::dsp
