// The per-frame stages of the straightforward engine, one double operation at a time and in the
// order the algorithm states them: the input guard, the noise generator, the float path's
// dither and the three-point interpolation. Nothing here comes from the fast engine, which
// computes the same values on two lanes and on bits; the tests hold the two to the same results.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace mistvale::reference {

// A near-silent input (below 1.18e-23) becomes the channel's noise state times 1.18e-17. So does
// anything a float cannot hold: NaN, the infinities and doubles beyond the largest float, which
// would otherwise lodge in the delay lines for good. The state is read, not advanced.
inline double guardInput(double in, std::uint32_t noiseState)
{
    const double magnitude = std::fabs(in);
    const bool nearSilent = magnitude < 1.18e-23;
    const bool beyondFloats = !(magnitude <= static_cast<double>(FLT_MAX));  // NaN too
    if (nearSilent || beyondFloats) return static_cast<double>(noiseState) * 1.18e-17;
    return in;
}

// One xorshift step, shift triple (13, 17, 5).
inline void advanceNoise(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
}

// The float path's output: a dither scaled to the exponent of the output rounded to float, added
// to the unrounded output, then one rounding to float. A result below the smallest normal float
// leaves as a zero of its sign.
inline float ditherToFloat(double out, std::uint32_t& state)
{
    const double rounded = static_cast<float>(out);
    int exponent = 0;  // frexp's, and 0 for zero
    if (std::isfinite(rounded))
        std::frexp(rounded, &exponent);
    else
        exponent = 129;  // an overflow (or NaN) takes the exponent of 2^128, the next power past FLT_MAX
    advanceNoise(state);
    const double noise = (static_cast<double>(state) - 2147483647.0) * 5.5e-36;
    const double dither = std::pow(2.0, exponent + 62) * noise;
    const float written = static_cast<float>(dither + out);
    if (std::fpclassify(written) == FP_SUBNORMAL) return std::copysign(0.0f, written);
    return written;
}

// (old * s + mid * t) * s + mid + (new * t + mid * s) * t with s = 1 - t, step by step.
inline double splineSum(double old, double mid, double newest, double t)
{
    const double s = 1.0 - t;
    const double a = old * s;
    const double b = mid * t;
    const double c = (a + b) * s;
    const double d = c + mid;
    const double e = newest * t;
    const double f = mid * s;
    const double g = (e + f) * t;
    return d + g;
}

}  // namespace mistvale::reference
