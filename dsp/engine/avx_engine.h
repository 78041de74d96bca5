// A block on the AVX path, and on the AVX-512 path: the chunks of the sample loop, every pass of a
// chunk in the unit of the path's processor (avx_engine.cpp, avx512_engine.cpp). On the AVX path
// two network steps per four-lane vector, and two frames per vector for the rendering and the
// float output stage; on the AVX-512 path the same steps compiled for its 32 registers, and four
// frames per eight-lane vector for the rendering and the output stage. Call them only where
// simd::processorRunsAvx() (simd::processorRunsAvx512()) holds, on a network in the guarded layout.
#pragma once

#include "dsp/engine/block_controls.h"
#include "dsp/engine/engine_state.h"

#include <cstdint>

namespace mistvale::dsp {

namespace avx {

// Exactly the frame-by-frame sample loop over the block's `frames` frames (1 or more), in chunks
// of `chunkFrames`.
void runChunks(EngineState& state, const BlockControls& controls, const float* inL, const float* inR, float* outL,
               float* outR, std::int32_t frames, std::int32_t chunkFrames);
void runChunks(EngineState& state, const BlockControls& controls, const double* inL, const double* inR, double* outL,
               double* outR, std::int32_t frames, std::int32_t chunkFrames);

}  // namespace avx

namespace avx512 {

void runChunks(EngineState& state, const BlockControls& controls, const float* inL, const float* inR, float* outL,
               float* outR, std::int32_t frames, std::int32_t chunkFrames);
void runChunks(EngineState& state, const BlockControls& controls, const double* inL, const double* inR, double* outL,
               double* outR, std::int32_t frames, std::int32_t chunkFrames);

}  // namespace avx512

}  // namespace mistvale::dsp
