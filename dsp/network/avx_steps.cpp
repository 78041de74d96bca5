// The network steps of the AVX path: paired_steps.h compiled for AVX. Every function here is
// compiled for AVX (avx_target.h).
#include "dsp/network/avx_steps.h"

#include "dsp/simd/avx_target.h"

#include <cstdint>
#include <cstring>
#include <utility>

#define MISTVALE_STEPS MISTVALE_AVX
#define MISTVALE_STEPS_INLINE MISTVALE_AVX_INLINE

namespace avx {

// The two lines of length 4 in registers across a chunk's pairs (paired_steps.h): too many for AVX's 16 registers.
constexpr bool kHoldShortLines = false;
// Lines per integer vector in the positions' advance (paired_steps.h): AVX's integer vectors hold four.
constexpr int kPositionLanes = 4;
// The feedback vectors across the pairs likewise (paired_steps.h): no gain on AVX.
constexpr bool kHoldFeedback = false;

#include "dsp/network/paired_steps.h"

}  // namespace avx
