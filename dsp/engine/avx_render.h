// The rendering pass and the float path's output stage of a chunk on the AVX path, two frames per
// four-lane vector: for the two interpolations and the mix (the "Filter" clock and the smoother's
// gathering a frame at a time), and for the dither. Compiled for AVX in a unit of its own; call
// them only where simd::processorRunsAvx() holds.
#pragma once

#include "dsp/engine/chunk.h"

namespace avx {

// Exactly the frame-by-frame rendering of the chunk's `frames` frames: the double path stores
// them in the buffers given, the float path leaves them in chunk.guarded for its output stage.
void render(RenderState& state, const RenderControls& controls, Chunk& chunk, int frames, double* outL, double* outR);
void render(RenderState& state, const RenderControls& controls, Chunk& chunk, int frames);

// The float path's output stage of the chunk's `frames` frames, two at a time: the dither of
// lanes::ditherToFloat, the rounding and the stores.
void finishFloats(const Chunk& chunk, int frames, float* outL, float* outR);

}  // namespace avx

// The same on the AVX-512 path, the output stage four frames per eight-lane vector; call them only
// where simd::processorRunsAvx512() holds.
namespace avx512 {

void render(RenderState& state, const RenderControls& controls, Chunk& chunk, int frames, double* outL, double* outR);
void render(RenderState& state, const RenderControls& controls, Chunk& chunk, int frames);
void finishFloats(const Chunk& chunk, int frames, float* outL, float* outR);

}  // namespace avx512
