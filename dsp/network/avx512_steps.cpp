// The network steps of the AVX-512 path: paired_steps.h compiled for AVX-512VL, whose 32 vector
// registers hold what AVX's 16 spill. Its vectors are AVX's four lanes. Every function here is
// compiled for AVX-512 (avx512_target.h).
#include "dsp/network/avx_steps.h"

#include "dsp/simd/avx512_target.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#define MISTVALE_STEPS MISTVALE_AVX512
#define MISTVALE_STEPS_INLINE MISTVALE_AVX512_INLINE

namespace avx512 {

// The choices of paired_steps.h for AVX-512VL's 32 vector registers: the two lines of length 4 and
// the feedback vectors held across a chunk's pairs, and eight lines' positions advanced at a time
// by its AVX2 forms.
constexpr bool kHoldShortLines = true;
constexpr bool kHoldFeedback = true;
constexpr int kPositionLanes = 8;

#include "dsp/network/paired_steps.h"

}  // namespace avx512
