// The network steps of the AVX-512 path: paired_steps.h compiled for AVX-512VL, whose 32 vector
// registers hold what AVX's 16 spill. Its vectors are AVX's four lanes. Every function here is
// compiled for AVX-512 (avx512_target.h).
#include "dsp/network/avx_steps.h"

#include "dsp/simd/avx512_target.h"

#include <cstdint>
#include <cstring>
#include <utility>

#define MISTVALE_STEPS MISTVALE_AVX512
#define MISTVALE_STEPS_INLINE MISTVALE_AVX512_INLINE

namespace avx512 {

// The two lines of length 4 in registers across a chunk's pairs (paired_steps.h): AVX-512VL's 32 registers hold them.
constexpr bool kHoldShortLines = true;
// Lines per integer vector in the positions' advance (paired_steps.h): its AVX2 forms hold eight.
constexpr int kPositionLanes = 8;
// The feedback vectors across the pairs likewise (paired_steps.h).
constexpr bool kHoldFeedback = true;

#include "dsp/network/paired_steps.h"

}  // namespace avx512
