// The mark of code compiled for AVX. Only functions that carry it hold AVX instructions, and only
// the AVX units (dsp/*/avx_*.cpp) use it: the inline functions of the headers those units include
// stay compiled for the baseline wherever they are emitted, so baseline code can never end up
// calling an AVX copy of one of them. Within a unit, everything but its entry points has internal
// linkage and is inlined into them.
#pragma once

#include <immintrin.h>

#define MISTVALE_AVX __attribute__((target("avx")))
#define MISTVALE_AVX_INLINE __attribute__((target("avx"), always_inline)) inline

namespace mistvale::dsp {

namespace avx {

// Four double lanes: two frames, or two steps, of a left and right pair each.
typedef double Quad __attribute__((vector_size(32)));

}  // namespace avx

}  // namespace mistvale::dsp
