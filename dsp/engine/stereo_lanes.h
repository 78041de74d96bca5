// The per-frame stages of the sample loop on both channels at once: lane 0 left, lane 1 right.
// Each gives the plain scalar stage (the input guard, the spline, the noise step, the dither) bit
// for bit in both lanes: the arithmetic operation for operation; the guard's test on floats, the
// noise's conversion and the dither's power of two by bit manipulation instead, each shown equal
// to the scalar form of the tests' reference engine.
#pragma once

#include "dsp/engine/dither.h"
#include "dsp/engine/input_guard.h"
#include "dsp/engine/noise.h"
#include "dsp/simd/lanes.h"

#include <cfloat>
#include <cstdint>

namespace mistvale::dsp {

namespace lanes {

using simd::Pair;
using simd::select;

// Both noise states, and their values as doubles plus 2^52: a state's bits under the exponent of
// 2^52 are that double exactly, so one interleave converts an unsigned state (SSE2 converts
// signed integers only), and the offset is taken back exactly where a value is used. The guard of
// a frame and the dither of the frame before read the same state, so one conversion per frame
// serves both. The states step in general registers: their chain of six dependent shifts and
// exclusive ors runs through every frame, and vector integer operations take two cycles each on
// some processors where these take one.
struct Noise {
    std::uint32_t stateL, stateR;
    Pair plusTwo52;

    static Noise of(std::uint32_t left, std::uint32_t right) { return {left, right, converted(left, right)}; }

    static Pair converted(std::uint32_t left, std::uint32_t right)
    {
        const __m128i states =
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(left)), _mm_cvtsi32_si128(static_cast<int>(right)));
        return _mm_castsi128_pd(_mm_unpacklo_epi32(states, _mm_set1_epi32(0x43300000)));
    }

    std::uint32_t left() const { return stateL; }
    std::uint32_t right() const { return stateR; }

    void advance()
    {
        step();
        plusTwo52 = converted(stateL, stateR);
    }

    // The states alone, for a caller that converts them only where it needs them (then plusTwo52
    // is stale until the next advance: current() gives the states' values).
    void step()
    {
        advanceNoise(stateL);
        advanceNoise(stateR);
        // Where they are: the compiler would pair the two channels' steps in one vector register.
        __asm__("" : "+r"(stateL), "+r"(stateR));
    }

    Noise current() const { return of(stateL, stateR); }
};

constexpr Pair constant(double value)
{
    return Pair{value, value};
}

// The guard's replacement for both lanes: each state times the scale.
inline Pair guardReplacement(const Noise& noise)
{
    constexpr Pair kTwo52 = constant(0x1p52), kScale = constant(kGuardScale);
    return (noise.plusTwo52 - kTwo52) * kScale;
}

// All ones in each lane that the guard passes as it is.
inline Pair audible(Pair sample)
{
    constexpr Pair kSignBit = constant(-0.0), kFloor = constant(kGuardFloor);
    constexpr Pair kCeiling = constant(static_cast<double>(FLT_MAX));
    const Pair magnitude = _mm_andnot_pd(kSignBit, sample);
    return _mm_and_pd(_mm_cmpge_pd(magnitude, kFloor), _mm_cmple_pd(magnitude, kCeiling));
}

inline Pair guardInput(Pair sample, const Noise& noise)
{
    return select(audible(sample), sample, guardReplacement(noise));
}

// The smallest float magnitude at or above the guard's floor, and the float just below it.
constexpr float kLowestAudibleFloat = 0x1.c87d8cp-77f;
static_assert(static_cast<double>(kLowestAudibleFloat) >= kGuardFloor &&
                  static_cast<double>(0x1.c87d8ap-77f) < kGuardFloor,
              "the float bound must be the guard's floor rounded up");

// The guard's test on four float lanes at once, read off their bits: a float passes when its
// magnitude's bits lie from the lowest audible float's up to below infinity's (NaN lies above
// infinity), which is the floor <= |x| <= FLT_MAX of the double form for every float. One shift
// of the range to the bottom of the signed integers makes it a single signed comparison.
inline __m128i audibleFloats(__m128 samples)
{
    constexpr std::uint32_t kLowest = __builtin_bit_cast(std::uint32_t, kLowestAudibleFloat);
    constexpr std::uint32_t kInfinity = 0x7F800000u;
    const __m128i magnitude = _mm_and_si128(_mm_castps_si128(samples), _mm_set1_epi32(0x7FFFFFFF));
    const __m128i shifted = _mm_add_epi32(magnitude, _mm_set1_epi32(static_cast<int>(0x80000000u - kLowest)));
    return _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(0x80000000u + (kInfinity - kLowest))), shifted);
}

// The guard of two float frames (lanes: left, right of the first, then of the second), both
// widened exactly to double, with the mask audibleFloats gave for them. The noise states are
// the first frame's; the second frame's guard takes them advanced.
inline Pair guardFirstFrame(__m128 samples, __m128i audible, const Noise& noise)
{
    return select(_mm_castsi128_pd(_mm_unpacklo_epi32(audible, audible)), _mm_cvtps_pd(samples),
                  guardReplacement(noise));
}

inline Pair guardSecondFrame(__m128 samples, __m128i audible, const Noise& noise)
{
    return select(_mm_castsi128_pd(_mm_unpackhi_epi32(audible, audible)), _mm_cvtps_pd(_mm_movehl_ps(samples, samples)),
                  guardReplacement(noise));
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
// them into 2^128, the power of the exponent 129 that the scalar form takes for them. Zero has e = 0.
inline Pair ditherScale(Pair rounded)
{
    constexpr Pair kExponentField = constant(__builtin_inf()), kNonFinite = constant(0x1p128);
    constexpr Pair kCompletion = constant(0x1p63), kZeroPower = constant(0x1p62);
    const Pair below = _mm_min_pd(_mm_and_pd(rounded, kExponentField), kNonFinite) * kCompletion;
    return _mm_or_pd(below, _mm_and_pd(_mm_cmpeq_pd(rounded, _mm_setzero_pd()), kZeroPower));
}

// A float that is subnormal becomes a zero of its sign; every other float stays as it is.
// Nothing audible lies below the smallest normal float, and a subnormal sample would slow down
// the next plug-in of a host's chain wherever that one does not flush them itself.
inline __m128 flushSubnormals(__m128 samples)
{
    const __m128i bits = _mm_castps_si128(samples);
    const __m128i magnitude = _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF));
    const __m128i subnormal = _mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x00800000));  // zero too: no change
    return _mm_castsi128_ps(_mm_andnot_si128(_mm_and_si128(subnormal, magnitude), bits));
}

// Both channels dithered and rounded, in the two low lanes, with the noise states already
// advanced for this frame (as Noise::plusTwo52 gives them).
inline __m128 ditherToFloat(Pair out, Pair advancedPlusTwo52)
{
    constexpr Pair kCentreOffset = constant(0x1p52 + kNoiseCentre), kScale = constant(kNoiseScale);
    const Pair scale = ditherScale(_mm_cvtps_pd(_mm_cvtpd_ps(out)));
    const Pair centred = (advancedPlusTwo52 - kCentreOffset) * kScale;
    return flushSubnormals(_mm_cvtpd_ps(scale * centred + out));
}

}  // namespace lanes

}  // namespace mistvale::dsp
