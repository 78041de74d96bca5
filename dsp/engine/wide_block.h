// A block's chunks on a wider path, every pass of a chunk inlined into one loop: the gathering
// (gathering.h), the network steps (paired_steps.h), the rendering and, on the float path, the
// output stage. Nothing is called from chunk to chunk, so the passes' constants stay where they
// are instead of being saved around calls, and a processing call is one call into the unit, which
// derives its block controls and tests its buffers itself (runBlockOf). Each chunk takes the
// gathering's and the rendering's state from the engine's record and leaves it there: held
// across the steps between them, it would be spilled and reloaded all the same.
//
// The body of the AVX and the AVX-512 units (avx_engine.cpp, avx512_engine.cpp), each of which
// includes it inside its own namespace after paired_steps.h and paired_render.h, with
// renderChunk and finishFloats its own rendering and output stage, and MISTVALE_BLOCK and
// MISTVALE_BLOCK_INLINE its target's marks. It includes nothing itself.

namespace {

template <typename Sample>
MISTVALE_BLOCK_INLINE void runChunksOf(EngineState& s, const BlockControls& c, const Sample* inL, const Sample* inR,
                                       Sample* outL, Sample* outR, std::int32_t sampleFrames, std::int32_t chunkFrames)
{
    const WidthWeights width = widthWeights(c.widthBlend);
    Chunk chunk;
    for (std::int32_t start = 0, end; start < sampleFrames; start = end) {
        end = chunkEnd(start, sampleFrames, chunkFrames);
        const int frames = end - start;
        passes::Gathering gathering(s, c);
        const int steps = gathering.run(inL + start, inR + start, frames, chunk);
        gathering.storeInto(s);
        stepChunk(s.network, chunk.stepInput, steps, c.feedbackGain, width);
        RenderState render = renderStateOf(s);
        if constexpr (std::is_same_v<Sample, float>) {
            renderChunk<false>(render, c, chunk, frames, nullptr, nullptr);
            finishFloats(chunk, frames, outL + start, outR + start);
        } else {
            renderChunk<true>(render, c, chunk, frames, outL + start, outR + start);
        }
        storeRenderState(s, render);
    }
}

// The processing call: its controls (first, so that their divisions overlap the buffers' test),
// its buffers' test and its chunks, inlined into one function.
template <typename Sample>
MISTVALE_BLOCK_INLINE void runBlockOf(EngineState& s, const ParameterValues& values, float sampleRate,
                                      const Sample* const* inputs, Sample* const* outputs, std::int32_t frames)
{
    if (frames <= 0) return;
    const BlockControls controls = deriveBlockControls(values, sampleRate);
    const std::int32_t chunkFrames = chunkFramesFor(s, inputs, outputs, frames);
    runChunksOf(s, controls, inputs[0], inputs[1], outputs[0], outputs[1], frames, chunkFrames);
}

}  // namespace

MISTVALE_BLOCK void runBlock(EngineState& s, const ParameterValues& values, float sampleRate,
                             const float* const* inputs, float* const* outputs, std::int32_t frames)
{
    runBlockOf(s, values, sampleRate, inputs, outputs, frames);
}

MISTVALE_BLOCK void runBlock(EngineState& s, const ParameterValues& values, float sampleRate,
                             const double* const* inputs, double* const* outputs, std::int32_t frames)
{
    runBlockOf(s, values, sampleRate, inputs, outputs, frames);
}
