// Two-lane double vectors: the left/right pair of the engine and the two grids of one traversal
// each run as one SSE2 operation. Every lane does exactly the scalar operation, on the same
// operands in the same order, so the results are the scalar ones bit for bit; SSE2 is the
// baseline of every target, 32-bit x86 included. Loads and stores are unaligned forms, so no
// placement of the state can fault.
//
// The arithmetic is written with GCC's vector operators, which keep each formula as readable as
// its scalar form; the rest is SSE2 intrinsics: lane shuffles, which std::experimental::simd
// lacks, and compare masks, conversions and bit casts as exactly the instructions wanted. A SIMD
// library would wrap the same instructions, as one more dependency for both Windows cross builds.
#pragma once

#include <emmintrin.h>

namespace mistvale::dsp {

namespace simd {

// Lane 0 left (or the first grid), lane 1 right (or the second grid). The same vector as
// __m128d, without its may-alias attribute, so that it can be a template argument.
typedef double Pair __attribute__((vector_size(16)));

inline Pair load(const double (&pair)[2])
{
    return _mm_loadu_pd(pair);
}

inline void store(double (&pair)[2], Pair value)
{
    _mm_storeu_pd(pair, value);
}

inline Pair splat(double value)
{
    return _mm_set1_pd(value);
}

inline Pair pairOf(double left, double right)
{
    return _mm_set_pd(right, left);
}

inline double leftLane(Pair p)
{
    return _mm_cvtsd_f64(p);
}

inline double rightLane(Pair p)
{
    return _mm_cvtsd_f64(_mm_unpackhi_pd(p, p));
}

// Lane by lane: `mask` all ones picks `ifSet`, all zeros `ifClear`.
inline Pair select(Pair mask, Pair ifSet, Pair ifClear)
{
    return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, ifClear));
}

}  // namespace simd

}  // namespace mistvale::dsp
