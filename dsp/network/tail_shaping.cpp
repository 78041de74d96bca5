#include "dsp/network/tail_shaping.h"

#include "dsp/network/exact_arithmetic.h"

// Sums commute exactly, so both branches share one form; a - b is a + (-b) exactly, and a
// product rounds symmetrically, so (-(w - 1)) x c is -((w - 1) x c).
WidthWeights widthWeights(double w)
{
    if (w < 1.0) return {splat(1.0 - w), splat(w)};
    return {pairOf(w - 1.0, -(w - 1.0)), splat(2.0 - w)};
}
