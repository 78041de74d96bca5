// A block on the AVX path, and on the AVX-512 path: a processing call whole, every pass of a
// chunk in the unit of the path's processor (avx_engine.cpp, avx512_engine.cpp). On the AVX path
// two network steps per four-lane vector, and two frames per vector for the rendering and the
// float output stage; on the AVX-512 path the same steps compiled for its 32 registers, and four
// frames per eight-lane vector for the rendering and the output stage. Call them only where
// simd::processorRunsAvx() (simd::processorRunsAvx512()) holds, on a network in the guarded layout.
#pragma once

#include "dsp/engine/engine_state.h"
#include "dsp/parameters.h"

#include <cstdint>

namespace mistvale::dsp {

namespace avx {

// One processing call: the block controls from the values and the rate, then exactly the
// frame-by-frame sample loop over the block's `frames` frames (none for 0 or fewer).
void runBlock(EngineState& state, const ParameterValues& values, float sampleRate, const float* const* inputs,
              float* const* outputs, std::int32_t frames);
void runBlock(EngineState& state, const ParameterValues& values, float sampleRate, const double* const* inputs,
              double* const* outputs, std::int32_t frames);

}  // namespace avx

namespace avx512 {

void runBlock(EngineState& state, const ParameterValues& values, float sampleRate, const float* const* inputs,
              float* const* outputs, std::int32_t frames);
void runBlock(EngineState& state, const ParameterValues& values, float sampleRate, const double* const* inputs,
              double* const* outputs, std::int32_t frames);

}  // namespace avx512

}  // namespace mistvale::dsp
