// The float path's last step: a dither scaled to the float exponent of the output, at most about
// 0.91 of a float step, added to the unrounded double before the single rounding to float.
// Digital silence therefore leaves as noise near 5e-8 rather than as exact zeros.
#pragma once

#include "dsp/engine/noise.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

constexpr double kNoiseCentre = 2147483647.0;
constexpr double kNoiseScale = 5.5e-36;
constexpr int kDitherExponentOffset = 62;
// More than the dither and the rounding to float can add to an output below 4 (the saturation
// ceiling plus a dry input of at most 1), where a float step is at most 2^-22.
constexpr double kDitherAllowance = 1e-6;

// The exponent frexp gives for f (f = m * 2^e, 0.5 <= |m| < 1, and 0 for zero), read off the
// float's bits. Inf and NaN give 129, which leaves them inf and NaN after the dither.
inline int floatExponent(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const int biased = static_cast<int>((bits >> 23) & 0xFFu);
    if (biased != 0) return biased - 126;
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (mantissa == 0) return 0;
    int exponent = -126;
    while ((mantissa & 0x400000u) == 0) {  // subnormal: normalise by hand
        mantissa <<= 1;
        --exponent;
    }
    return exponent;
}

// 2^k, exact, for k within the normal double range.
inline double powerOfTwo(int k)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline float ditherToFloat(double out, std::uint32_t& state)
{
    const int exponent = floatExponent(static_cast<float>(out));
    advanceNoise(state);
    const double noise = (static_cast<double>(state) - kNoiseCentre) * kNoiseScale;
    const double dither = powerOfTwo(exponent + kDitherExponentOffset) * noise;
    const float rounded = static_cast<float>(dither + out);
    return std::fabs(rounded) < FLT_MIN ? std::copysign(0.0f, rounded) : rounded;  // no subnormal leaves
}
