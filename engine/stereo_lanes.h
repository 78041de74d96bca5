// The per-frame stages of the sample loop on both channels at once: lane 0 left, lane 1 right.
// Each is the scalar stage of input_guard.h, spline.h, noise.h or dither.h, operation for
// operation, so both lanes give the scalar results bit for bit. The noise states ride in the
// two low 32-bit lanes of an integer vector.
#pragma once

#include "engine/dither.h"
#include "engine/input_guard.h"
#include "network/lanes.h"

#include <cfloat>
#include <cstdint>

namespace lanes {

inline __m128i noisePair(std::uint32_t left, std::uint32_t right)
{
    return _mm_setr_epi32(static_cast<int>(left), static_cast<int>(right), 0, 0);
}

// The states as unsigned values, exactly, less `offset`: SSE2 converts signed integers only, so
// the state is shifted by 2^31 and the exact sum brings it back.
inline Pair unsignedLessOffset(__m128i states, double offset)
{
    const __m128i shifted = _mm_xor_si128(states, _mm_set1_epi32(INT32_MIN));
    return _mm_cvtepi32_pd(shifted) + splat(2147483648.0 - offset);
}

inline __m128i advanceNoise(__m128i s)
{
    s = _mm_xor_si128(s, _mm_slli_epi32(s, 13));
    s = _mm_xor_si128(s, _mm_srli_epi32(s, 17));
    return _mm_xor_si128(s, _mm_slli_epi32(s, 5));
}

inline Pair guardInput(Pair sample, __m128i noiseStates)
{
    const Pair magnitude = _mm_andnot_pd(splat(-0.0), sample);
    const Pair audible = _mm_and_pd(_mm_cmpge_pd(magnitude, splat(kGuardFloor)),
                                    _mm_cmple_pd(magnitude, splat(static_cast<double>(FLT_MAX))));
    return select(audible, sample, unsignedLessOffset(noiseStates, 0.0) * splat(kGuardScale));
}

inline Pair splineSum(Pair old, Pair mid, Pair newest, Pair t)
{
    const Pair s = splat(1.0) - t;
    const Pair rising = (old * s + mid * t) * s + mid;
    const Pair falling = (newest * t + mid * s) * t;
    return rising + falling;
}

// frexp's exponent of each float lane: from the bits for normal numbers, infinities and NaN
// (129) and zero (0); subnormal floats, rare, go through the scalar form.
inline __m128i floatExponents(__m128 f)
{
    const __m128i bits = _mm_castps_si128(f);
    const __m128i biased = _mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xFF));
    const __m128i zeroExponent = _mm_cmpeq_epi32(biased, _mm_setzero_si128());
    const __m128i mantissa = _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFF));
    const __m128i subnormal = _mm_andnot_si128(_mm_cmpeq_epi32(mantissa, _mm_setzero_si128()), zeroExponent);
    if ((_mm_movemask_epi8(subnormal) & 0xFF) != 0) {
        float lane[4];
        _mm_storeu_ps(lane, f);
        return _mm_setr_epi32(floatExponent(lane[0]), floatExponent(lane[1]), 0, 0);
    }
    return _mm_andnot_si128(zeroExponent, _mm_sub_epi32(biased, _mm_set1_epi32(126)));
}

// 2^(e + 62) for each of the two low exponent lanes, built from its bits.
inline Pair ditherScale(__m128i exponents)
{
    const __m128i biased = _mm_add_epi32(exponents, _mm_set1_epi32(kDitherExponentOffset + 1023));
    return _mm_castsi128_pd(_mm_slli_epi64(_mm_unpacklo_epi32(biased, _mm_setzero_si128()), 52));
}

// Advances both states and returns both channels dithered and rounded, in the two low lanes.
inline __m128 ditherToFloat(Pair out, __m128i& noiseStates)
{
    const __m128i exponents = floatExponents(_mm_cvtpd_ps(out));
    noiseStates = advanceNoise(noiseStates);
    const Pair noise = unsignedLessOffset(noiseStates, kNoiseCentre) * splat(kNoiseScale);
    return _mm_cvtpd_ps(ditherScale(exponents) * noise + out);
}

}  // namespace lanes
