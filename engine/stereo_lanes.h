// The per-frame stages of the sample loop on both channels at once: lane 0 left, lane 1 right.
// Each is the scalar stage of input_guard.h, spline.h, noise.h or dither.h, operation for
// operation, so both lanes give the scalar results bit for bit.
#pragma once

#include "engine/dither.h"
#include "engine/input_guard.h"
#include "network/lanes.h"

#include <cfloat>
#include <cstdint>

namespace lanes {

// Both noise states, in the two low 32-bit lanes, and their values as doubles less 2^31 (SSE2
// converts signed integers only; the offset is exact and taken back where a value is used). The
// guard of a frame and the dither of the frame before read the same state, so one conversion
// per frame serves both.
struct Noise {
    __m128i states;
    Pair lessHalfRange;

    static Noise of(std::uint32_t left, std::uint32_t right)
    {
        const __m128i states = _mm_setr_epi32(static_cast<int>(left), static_cast<int>(right), 0, 0);
        return {states, converted(states)};
    }

    static Pair converted(__m128i states) { return _mm_cvtepi32_pd(_mm_xor_si128(states, _mm_set1_epi32(INT32_MIN))); }

    std::uint32_t left() const { return static_cast<std::uint32_t>(_mm_cvtsi128_si32(states)); }
    std::uint32_t right() const { return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(states, 4))); }

    void advance()
    {
        __m128i s = states;
        s = _mm_xor_si128(s, _mm_slli_epi32(s, 13));
        s = _mm_xor_si128(s, _mm_srli_epi32(s, 17));
        states = _mm_xor_si128(s, _mm_slli_epi32(s, 5));
        lessHalfRange = converted(states);
    }
};

constexpr Pair constant(double value)
{
    return Pair{value, value};
}

inline Pair guardInput(Pair sample, const Noise& noise)
{
    constexpr Pair kSignBit = constant(-0.0), kFloor = constant(kGuardFloor);
    constexpr Pair kCeiling = constant(static_cast<double>(FLT_MAX));
    constexpr Pair kHalfRange = constant(2147483648.0), kScale = constant(kGuardScale);
    const Pair magnitude = _mm_andnot_pd(kSignBit, sample);
    const Pair audible = _mm_and_pd(_mm_cmpge_pd(magnitude, kFloor), _mm_cmple_pd(magnitude, kCeiling));
    return select(audible, sample, (noise.lessHalfRange + kHalfRange) * kScale);
}

inline Pair splineSum(Pair old, Pair mid, Pair newest, Pair t)
{
    const Pair s = constant(1.0) - t;
    const Pair rising = (old * s + mid * t) * s + mid;
    const Pair falling = (newest * t + mid * s) * t;
    return rising + falling;
}

// 2^(e + 62) for frexp's exponent e of each float lane `rounded`, widened exactly to double:
// the exponent field of a nonzero double is 2^(e - 1), for float subnormals too, and 2^63
// completes the power. Infinities and NaN have the exponent field of infinity; the bound turns
// them into 2^128, the power of frexp's 129 that the scalar form takes for them. Zero has e = 0.
inline Pair ditherScale(Pair rounded)
{
    constexpr Pair kExponentField = constant(__builtin_inf()), kNonFinite = constant(0x1p128);
    constexpr Pair kCompletion = constant(0x1p63), kZeroPower = constant(0x1p62);
    const Pair below = _mm_min_pd(_mm_and_pd(rounded, kExponentField), kNonFinite) * kCompletion;
    return _mm_or_pd(below, _mm_and_pd(_mm_cmpeq_pd(rounded, _mm_setzero_pd()), kZeroPower));
}

// Both channels dithered and rounded, in the two low lanes, with the noise states already
// advanced for this frame (as Noise::lessHalfRange gives them).
inline __m128 ditherToFloat(Pair out, Pair advancedLessHalfRange)
{
    constexpr Pair kCentreOffset = constant(2147483648.0 - kNoiseCentre), kScale = constant(kNoiseScale);
    const Pair scale = ditherScale(_mm_cvtps_pd(_mm_cvtpd_ps(out)));
    const Pair centred = (advancedLessHalfRange + kCentreOffset) * kScale;
    return _mm_cvtpd_ps(scale * centred + out);
}

// Advances both states and returns both channels dithered and rounded.
inline __m128 ditherToFloat(Pair out, Noise& noise)
{
    noise.advance();
    return ditherToFloat(out, noise.lessHalfRange);
}

}  // namespace lanes
