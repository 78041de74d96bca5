// Tail shaping turns the network's four outputs into one interpolation point per channel.
// "Wider" crossfades between three anchors: at 0 each channel takes a grid of the cross-coupled
// pair (both inputs in each), at 1 each takes its own self-closed grid (no crosstalk), at 2 the
// cross-coupled pair again with the right channel inverted. A clamp and an odd polynomial then
// saturate softly, so a shaped value is always finite and within +/-1.2211.
//
// It returns the two shaped values (lanes: left, right); the histories and accumulators they
// feed belong to the sample loop.
#pragma once

#include "dsp/network/reverb_network.h"
#include "dsp/simd/lanes.h"

namespace mistvale::dsp {

// The crossfade as two weight pairs, fixed per block: shaped = first x (rowOutL, colOutR) +
// second x (colOutL, rowOutR). Below 1 the weights are 1 - w and w; from 1 on (a NaN included)
// they are w - 1 (negated on the right, whose product is subtracted) and 2 - w.
struct WidthWeights {
    simd::Pair first;
    simd::Pair second;
};

// Sums commute exactly, so both branches share one form; a - b is a + (-b) exactly, and a
// product rounds symmetrically, so (-(w - 1)) x c is -((w - 1) x c).
inline WidthWeights widthWeights(double w)
{
    if (w < 1.0) return {simd::splat(1.0 - w), simd::splat(w)};
    return {simd::pairOf(w - 1.0, -(w - 1.0)), simd::splat(2.0 - w)};
}

namespace saturation {
constexpr double kClampBound = 2.032610446872596;
constexpr double kCubic = 0.125;                     // 2^-3
constexpr double kQuintic = 0.0078125;               // 2^-7
constexpr double kSeptic = 0.000244140625;           // 2^-12
constexpr double kNonic = 3.814697265625e-06;        // 2^-18
constexpr double kUndecic = 2.9802322387695312e-08;  // 2^-25
}  // namespace saturation

// Clamp to +/-2.032610446872596, then x - x^3/8 + x^5/128 - x^7/4096 + x^9/262144 - x^11/33554432.
// The clamp is fmax then fmin: maxpd returns its second operand for a NaN, so a NaN takes the
// lower bound, as fmax returns its other operand.
inline simd::Pair saturate(simd::Pair v)
{
    using namespace saturation;
    const simd::Pair x = _mm_min_pd(_mm_max_pd(v, simd::splat(-kClampBound)), simd::splat(kClampBound));
    const simd::Pair x2 = x * x;
    const simd::Pair x3 = x2 * x;
    const simd::Pair x5 = x3 * x2;
    const simd::Pair x7 = x5 * x2;
    const simd::Pair x9 = x7 * x2;
    const simd::Pair x11 = x9 * x2;
    return ((((x - x3 * simd::splat(kCubic)) + x5 * simd::splat(kQuintic)) - x7 * simd::splat(kSeptic)) +
            x9 * simd::splat(kNonic)) -
           x11 * simd::splat(kUndecic);
}

inline simd::Pair shapeTail(const NetworkOutputs& o, const WidthWeights& w)
{
    const simd::Pair first = _mm_move_sd(o.column, o.row);   // rowOutL, colOutR
    const simd::Pair second = _mm_move_sd(o.row, o.column);  // colOutL, rowOutR
    return saturate(w.first * first + w.second * second);
}

}  // namespace mistvale::dsp
