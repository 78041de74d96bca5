// The mark of code compiled for AVX-512, as avx_target.h's is of AVX code: only the functions of
// the AVX-512 units (dsp/*/avx512_*.cpp) carry it. The foundation, VL's EVEX forms of the 128-
// and 256-bit instructions with their 32 registers, DQ and BW; the processor's AVX2 comes with
// them. The 256-bit forms are preferred wherever they do the same work: 512-bit code lowers the
// clock of some processors, and of the host's other plug-ins with it.
#pragma once

#include "dsp/simd/avx_target.h"

#include <immintrin.h>

#define MISTVALE_AVX512 __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw")))
#define MISTVALE_AVX512_INLINE __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw"), always_inline)) inline

namespace mistvale::dsp {

namespace avx512 {

using avx::Quad;

// Eight double lanes: four frames of a left and right pair each.
typedef double Octet __attribute__((vector_size(64)));

}  // namespace avx512

}  // namespace mistvale::dsp
