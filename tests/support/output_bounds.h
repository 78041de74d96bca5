// How loud the effect's output can be, for tests and fuzzers that check every sample.
#pragma once

namespace mistvale::tests {

// The largest magnitude the tail shaping gives: its polynomial at the clamp bound.
constexpr double kSaturationCeiling = 1.2211401514585818;

// More than the dither and the rounding to float can add to an output below 4 (the saturation
// ceiling plus a dry input of at most 1), where a float step is at most 2^-22.
constexpr double kDitherAllowance = 1e-6;

}  // namespace mistvale::tests
