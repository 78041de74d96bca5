// The engine's output is specified to the last bit on every target, so every double operation
// must round to double as it goes. x87 arithmetic keeps excess precision in its registers
// (FLT_EVAL_METHOD 2) and would round differently: 32-bit x86 builds need SSE2 arithmetic.
#pragma once

#include <cfloat>

namespace mistvale::dsp {

static_assert(FLT_EVAL_METHOD == 0, "build with SSE2 arithmetic (-msse2 -mfpmath=sse): no excess precision");

}  // namespace mistvale::dsp
