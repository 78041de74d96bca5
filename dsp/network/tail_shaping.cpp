#include "dsp/network/tail_shaping.h"

#include "dsp/network/exact_arithmetic.h"

// Sums commute exactly, so both branches share one form; a - b is a + (-b) exactly, and a
// product rounds symmetrically, so (-(w - 1)) x c is -((w - 1) x c).
WidthWeights widthWeights(double w)
{
    if (w < 1.0) return {simd::splat(1.0 - w), simd::splat(w)};
    return {simd::pairOf(w - 1.0, -(w - 1.0)), simd::splat(2.0 - w)};
}
