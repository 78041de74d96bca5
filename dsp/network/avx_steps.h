// The network steps of a chunk on the AVX path: two consecutive steps per four-lane vector, the
// steps of the AVX unit's chunk loop (dsp/engine/avx_engine.cpp) on their own, for the bench.
// Compiled for AVX in that unit; call it only where simd::processorRunsAvx() holds, on a network
// in the guarded layout.
#pragma once

#include "dsp/network/reverb_network.h"
#include "dsp/network/tail_shaping.h"
#include "dsp/simd/lanes.h"

namespace mistvale::dsp {

namespace avx {

// Runs `steps` network steps, the k-th on the gathered inputs points[k] (lanes: left, right),
// and leaves in points[k] the step's shaped tail point, exactly as networkStep and shapeTail one
// step after the other.
void stepNetwork(ReverbNetwork& network, simd::Pair* points, int steps, double feedbackGain, const WidthWeights& width);

}  // namespace avx

namespace avx512 {

// The same, compiled for AVX-512VL; call it only where simd::processorRunsAvx512() holds.
void stepNetwork(ReverbNetwork& network, simd::Pair* points, int steps, double feedbackGain, const WidthWeights& width);

}  // namespace avx512

}  // namespace mistvale::dsp
