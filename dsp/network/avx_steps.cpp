// The network steps of the AVX path: paired_steps.h compiled for AVX. Every function here is
// compiled for AVX (avx_target.h).
#include "dsp/network/avx_steps.h"

#include "dsp/simd/avx_target.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#define MISTVALE_STEPS MISTVALE_AVX
#define MISTVALE_STEPS_INLINE MISTVALE_AVX_INLINE

namespace avx {

// The choices of paired_steps.h for AVX's 16 vector registers: the two lines of length 4 and the
// feedback vectors stay in memory across a chunk's pairs (held, they spill and gain nothing), and
// its integer vectors advance four lines' positions at a time.
constexpr bool kHoldShortLines = false;
constexpr bool kHoldFeedback = false;
constexpr int kPositionLanes = 4;

#include "dsp/network/paired_steps.h"

}  // namespace avx
