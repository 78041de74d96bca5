#include "dsp/engine/sample_loop.h"

#include "dsp/engine/avx_engine.h"
#include "dsp/engine/buffer_overlap.h"
#include "dsp/engine/chunk.h"
#include "dsp/engine/chunk_bounds.h"
#include "dsp/engine/gathering.h"
#include "dsp/engine/stereo_lanes.h"
#include "dsp/network/exact_arithmetic.h"
#include "dsp/network/tail_shaping.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace mistvale::dsp {

using simd::Pair;
using simd::pairOf;
using simd::splat;

// A block runs in chunks of frames, each in three passes: guard and gather the chunk's input
// (noting what each network step takes), run its network steps back to back, then interpolate,
// smooth, mix and (double path) store every frame; the float path dithers and stores in a fourth
// pass. Each pass is a small loop whose state stays in registers, and the steps run without the
// per-frame work between them. The values are exactly those of the frame-by-frame order: every
// pass does its operations on the same operands, in the order of the frames, and the network
// step depends only on what the gathering gave it. On the AVX and AVX-512 paths the whole chunk
// loop is the path's unit's (avx_engine.h): the same gathering, then the same operations two
// steps or two frames to a vector, on AVX-512 compiled for its 32 registers and four frames to a
// vector for the rendering and the output stage.
//
// Each path's unit takes a processing call whole: its block controls, the buffers' test
// (buffer_overlap.h) and its chunks, with no call between them.

namespace {

inline void writeFrame(float* left, float* right, std::int32_t i, __m128 frame)
{
    _mm_store_ss(left + i, frame);
    _mm_store_ss(right + i, _mm_shuffle_ps(frame, frame, 1));
}

// Frames i and i + 1, each in the two low lanes of its vector: one store per channel.
inline void writeFrames(float* left, float* right, std::int32_t i, __m128 first, __m128 second)
{
    const __m128 both = _mm_unpacklo_ps(first, second);  // left, left, right, right
    _mm_storel_pi(reinterpret_cast<__m64*>(left + i), both);
    _mm_storeh_pi(reinterpret_cast<__m64*>(right + i), both);
}

inline void writeFrame(double* left, double* right, std::int32_t i, Pair frame)
{
    _mm_storel_pd(left + i, frame);
    _mm_storeh_pd(right + i, frame);
}

// Pass 2 on the SSE2 path: the chunk's network steps back to back, each shaping its tail into the
// point the rendering pass takes.
void stepNetwork(ReverbNetwork& network, Chunk& chunk, int steps, double feedbackGain, const WidthWeights& width)
{
    for (int k = 0; k < steps; ++k)
        chunk.stepInput[k] = shapeTail(networkStep(network, chunk.stepInput[k], feedbackGain), width);
}

// Pass 3 on the SSE2 path: interpolate, smooth and mix every frame, taking the shaped points where
// the "Derez" clock fires again; the double path stores its frames here, the float path keeps them
// for pass 4. Its state lives in the pass's members, which the compiler keeps in registers.
class Rendering {
public:
    Rendering(const EngineState& s, const BlockControls& c)
        : state(renderStateOf(s)), increment(c.filterIncrement), span(c.filterSpan),
          filterIncrement(splat(c.filterIncrement)), wetGain(splat(c.wetGain)), dryGain(splat(c.dryGain))
    {
    }

    template <typename Sample>
    void run(Chunk& chunk, int frames, Sample* outL, Sample* outR)
    {
        constexpr Pair kFirstStage = lanes::constant(kFirstStageFactor);
        constexpr Pair kSecondStage = lanes::constant(kSecondStageFactor);
        int step = 0;
#pragma GCC unroll 2
        for (int k = 0; k < frames; ++k) {
            takeStep(chunk, k, step, state.history0, state.history1, state.history2);
            const Pair tail = lanes::splineSum(state.history2, state.history1, state.history0, chunk.derezPosition[k]);
            smoothFrame((tail * kFirstStage) * filterIncrement, state.filterAccum, state.filterPhase, increment,
                        state.filter0, state.filter1, state.filter2);

            const Pair smooth =
                lanes::splineSum(state.filter2, state.filter1, state.filter0, splat(state.filterPhase * span));
            const Pair out = (smooth * kSecondStage) * wetGain + dryGain * chunk.guarded[k];
            if constexpr (std::is_same_v<Sample, float>)
                chunk.guarded[k] = out;
            else
                writeFrame(outL, outR, k, out);
        }
    }

    void storeInto(EngineState& s) const
    {
        storeRenderState(s, state);
    }

private:
    RenderState state;
    const double increment, span;
    const Pair filterIncrement, wetGain, dryGain;
};

// Pass 4, the float path's output stage on its own, so that its constants need no registers in
// pass 3: dither, round and store. A function of its own, whose loop has every register for its
// constants (inlined, it reloaded them from memory in every pass around the gathering's state).
__attribute__((noinline)) void finishFloats(const Chunk& chunk, int frames, float* outL, float* outR)
{
    int k = 0;
    for (; k + 1 < frames; k += 2)
        writeFrames(outL, outR, k, lanes::ditherToFloat(chunk.guarded[k], chunk.noiseAfter[k]),
                    lanes::ditherToFloat(chunk.guarded[k + 1], chunk.noiseAfter[k + 1]));
    if (k < frames) writeFrame(outL, outR, k, lanes::ditherToFloat(chunk.guarded[k], chunk.noiseAfter[k]));
}

// The block in chunks on the SSE2 path.
template <typename Sample>
void runChunks(EngineState& s, const BlockControls& c, const Sample* inL, const Sample* inR, Sample* outL, Sample* outR,
               std::int32_t sampleFrames, std::int32_t chunkFrames)
{
    passes::Gathering gathering(s, c);
    Rendering rendering(s, c);
    const WidthWeights width = widthWeights(c.widthBlend);
    Chunk chunk;
    for (std::int32_t start = 0, end; start < sampleFrames; start = end) {
        end = chunkEnd(start, sampleFrames, chunkFrames);
        const int frames = end - start;
        const int steps = gathering.run(inL + start, inR + start, frames, chunk);
        stepNetwork(s.network, chunk, steps, c.feedbackGain, width);
        rendering.run(chunk, frames, outL + start, outR + start);
        if constexpr (std::is_same_v<Sample, float>) finishFloats(chunk, frames, outL + start, outR + start);
    }
    rendering.storeInto(s);
    gathering.storeInto(s);
}

// The block on the SSE2 path. A function of its own, so that runSampleLoop stays a mere jump to
// the path's block, with nothing saved around it.
template <typename Sample>
__attribute__((noinline)) void runBlock(EngineState& s, const ParameterValues& values, float sampleRate,
                                        const Sample* const* inputs, Sample* const* outputs, std::int32_t frames)
{
    if (frames <= 0) return;
    const BlockControls controls = deriveBlockControls(values, sampleRate);
    const std::int32_t chunkFrames = chunkFramesFor(s, inputs, outputs, frames);
    runChunks(s, controls, inputs[0], inputs[1], outputs[0], outputs[1], frames, chunkFrames);
}

}  // namespace

template <typename Sample>
void runSampleLoop(EngineState& s, const ParameterValues& values, float sampleRate, const Sample* const* inputs,
                   Sample* const* outputs, std::int32_t frames)
{
    switch (s.path()) {
    case EnginePath::avx512: return avx512::runBlock(s, values, sampleRate, inputs, outputs, frames);
    case EnginePath::avx: return avx::runBlock(s, values, sampleRate, inputs, outputs, frames);
    case EnginePath::sse2: return runBlock(s, values, sampleRate, inputs, outputs, frames);
    }
}

template void runSampleLoop<float>(EngineState&, const ParameterValues&, float, const float* const*, float* const*,
                                   std::int32_t);
template void runSampleLoop<double>(EngineState&, const ParameterValues&, float, const double* const*, double* const*,
                                    std::int32_t);

}  // namespace mistvale::dsp
