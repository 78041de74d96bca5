#include "dsp/engine/sample_loop.h"

#include "dsp/engine/avx_render.h"
#include "dsp/engine/chunk.h"
#include "dsp/engine/chunk_bounds.h"
#include "dsp/engine/stereo_lanes.h"
#include "dsp/network/avx_steps.h"
#include "dsp/network/exact_arithmetic.h"
#include "dsp/network/tail_shaping.h"

#include <algorithm>
#include <functional>
#include <type_traits>

using simd::Pair;
using simd::pairOf;
using simd::splat;

// A block runs in chunks of frames, each in three passes: guard and gather the chunk's input
// (noting what each network step takes), run its network steps back to back, then interpolate,
// smooth, mix and (double path) store every frame; the float path dithers and stores in a fourth
// pass. Each pass is a small loop whose state stays in registers, and the steps run without the
// per-frame work between them. The values are exactly those of the frame-by-frame order: every
// pass does its operations on the same operands, in the order of the frames, and the network
// step depends only on what the gathering gave it. On the AVX path the network steps, the
// rendering pass and the float output stage are the AVX units' (avx_steps.h, avx_render.h): the
// same operations, two steps or two frames to a vector; on the AVX-512 path the same compiled
// for its 32 registers, and the float output stage four frames to a vector.
//
// A chunk reads all its inputs before it writes any output, so buffers given in place or
// crossed (an output over the other input) are safe; buffers that overlap in any other way
// (the float path stores two frames of a channel at once, so the outputs count too) are run a
// frame per chunk, which is the frame-by-frame order itself.

namespace {

inline Pair readFrame(const float* left, const float* right, std::int32_t i)
{
    return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i)));
}

// Frames i and i + 1: left, right of the first, then of the second.
inline __m128 readFrames(const float* left, const float* right, std::int32_t i)
{
    const __m128i lefts = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(left + i));
    const __m128i rights = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(right + i));
    return _mm_castsi128_ps(_mm_unpacklo_epi32(lefts, rights));
}

inline Pair readFrame(const double* left, const double* right, std::int32_t i)
{
    return _mm_loadh_pd(_mm_load_sd(left + i), right + i);
}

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

// True when an output shares memory with an input, or the outputs with each other, other than
// as the same buffer.
template <typename Sample>
bool overlapsOtherwise(const Sample* const* inputs, Sample* const* outputs, std::int32_t frames)
{
    const std::less<const Sample*> before;
    const auto overlap = [&](const Sample* a, const Sample* b) {
        return a != b && before(a, b + frames) && before(b, a + frames);
    };
    for (int o = 0; o < 2; ++o) {
        for (int i = 0; i < 2; ++i) {
            if (overlap(outputs[o], inputs[i])) return true;
        }
    }
    return overlap(outputs[0], outputs[1]);
}

// Pass 1: guard the input, advance the noise states (after the guard read them), gather at the
// "Derez" rate and note what each network step takes.
class Gathering {
public:
    Gathering(const EngineState& s, const BlockControls& c)
        : inputAccum(simd::load(s.inputAccum)), phase(s.derezPhase),
          noise(lanes::Noise::of(s.noiseStateL, s.noiseStateR)), increment(c.derezIncrement), span(c.derezSpan),
          inputGain(splat(c.inputGain)), derezIncrement(splat(c.derezIncrement))
    {
    }

    // The chunk's `frames` frames from the buffers given; returns how many network steps they take.
    template <typename Sample>
    int run(const Sample* inL, const Sample* inR, int frames, Chunk& chunk)
    {
        int steps = 0;
        int i = 0;
        if constexpr (std::is_same_v<Sample, float>) {
            // Two float frames at a time: one load per channel, one test for all four samples.
            for (; i + 1 < frames; i += 2) {
                const __m128 frames = readFrames(inL, inR, i);
                const __m128i audible = lanes::audibleFloats(frames);
                if (_mm_movemask_epi8(audible) == 0xFFFF) {  // as good as always, but for silence
                    gather(chunk, steps, i, _mm_cvtps_pd(frames));
                    gather(chunk, steps, i + 1, _mm_cvtps_pd(_mm_movehl_ps(frames, frames)));
                } else {
                    gather(chunk, steps, i, lanes::guardFirstFrame(frames, audible, noise));
                    gather(chunk, steps, i + 1, lanes::guardSecondFrame(frames, audible, noise));
                }
            }
        } else {
            for (; i + 1 < frames; i += 2) {
                const Pair first = readFrame(inL, inR, i), second = readFrame(inL, inR, i + 1);
                const Pair audibleFirst = lanes::audible(first), audibleSecond = lanes::audible(second);
                if (_mm_movemask_pd(_mm_and_pd(audibleFirst, audibleSecond)) == 3) {
                    gather(chunk, steps, i, first);
                    gather(chunk, steps, i + 1, second);
                } else {
                    gather(chunk, steps, i, simd::select(audibleFirst, first, lanes::guardReplacement(noise)));
                    gather(chunk, steps, i + 1, simd::select(audibleSecond, second, lanes::guardReplacement(noise)));
                }
            }
        }
        for (; i < frames; ++i) gather(chunk, steps, i, lanes::guardInput(readFrame(inL, inR, i), noise));
        chunk.stepFrame[steps] = -1;
        return steps;
    }

    void storeInto(EngineState& s) const
    {
        simd::store(s.inputAccum, inputAccum);
        s.derezPhase = phase;
        s.noiseStateL = noise.left();
        s.noiseStateR = noise.right();
    }

private:
    void gather(Chunk& chunk, int& steps, int i, Pair in)
    {
        noise.advance();
        chunk.guarded[i] = in;
        chunk.noiseAfter[i] = noise.plusTwo52;
        phase = phase + increment;
        inputAccum = (in * inputGain) * derezIncrement + inputAccum;
        if (phase > kClockThreshold) {
            phase = 0.0;  // any excess is dropped, not carried
            chunk.stepFrame[steps] = i;
            chunk.stepInput[steps++] = inputAccum;
            inputAccum = _mm_setzero_pd();
        }
        chunk.derezPosition[i] = splat(phase * span);
    }

    Pair inputAccum;
    double phase;  // the "Derez" clock
    lanes::Noise noise;
    const double increment, span;
    const Pair inputGain, derezIncrement;
};

// Pass 2: the chunk's network steps back to back, each shaping its tail into the point the
// rendering pass takes.
void stepNetwork(EnginePath path, ReverbNetwork& network, Chunk& chunk, int steps, double feedbackGain,
                 const WidthWeights& width)
{
    if (path == EnginePath::avx512) {
        avx512::stepNetwork(network, chunk.stepInput, steps, feedbackGain, width);
        return;
    }
    if (path == EnginePath::avx) {
        avx::stepNetwork(network, chunk.stepInput, steps, feedbackGain, width);
        return;
    }
    for (int k = 0; k < steps; ++k)
        chunk.stepInput[k] = shapeTail(networkStep(network, chunk.stepInput[k], feedbackGain), width);
}

// Pass 3: interpolate, smooth and mix every frame, taking the shaped points where the "Derez"
// clock fires again; the double path stores its frames here, the float path keeps them for pass 4.
class Rendering {
public:
    Rendering(const EngineState& s, const BlockControls& c)
        : history0(simd::load(s.history[0])), history1(simd::load(s.history[1])), history2(simd::load(s.history[2])),
          filter0(simd::load(s.filterHistory[0])), filter1(simd::load(s.filterHistory[1])),
          filter2(simd::load(s.filterHistory[2])), filterAccum(simd::load(s.filterAccum)), filterPhase(s.filterPhase),
          increment(c.filterIncrement), span(c.filterSpan), filterIncrement(splat(c.filterIncrement)),
          wetGain(splat(c.wetGain)),
          dryGain(splat(c.dryGain)), controls{c.filterIncrement, c.filterSpan, c.wetGain, c.dryGain}, path(s.path())
    {
    }

    template <typename Sample>
    void run(Chunk& chunk, int frames, Sample* outL, Sample* outR)
    {
        if (path != EnginePath::sse2) {
            runOnAvx(chunk, frames, outL, outR);
            return;
        }
        constexpr Pair kFirstStage = lanes::constant(kFirstStageFactor);
        constexpr Pair kSecondStage = lanes::constant(kSecondStageFactor);
        const Pair zero = _mm_setzero_pd();
        int step = 0;
#pragma GCC unroll 2
        for (int k = 0; k < frames; ++k) {
            if (k == chunk.stepFrame[step]) {
                history2 = history1;
                history1 = history0;
                history0 = chunk.stepInput[step++];
            }
            const Pair tail = lanes::splineSum(history2, history1, history0, chunk.derezPosition[k]);
            filterAccum = (tail * kFirstStage) * filterIncrement + filterAccum;
            filterPhase = filterPhase + increment;
            if (filterPhase > kClockThreshold) {
                filter2 = filter1;
                filter1 = filter0;
                filter0 = filterAccum;
                filterAccum = zero;
                filterPhase = 0.0;
            }

            const Pair smooth = lanes::splineSum(filter2, filter1, filter0, splat(filterPhase * span));
            const Pair out = (smooth * kSecondStage) * wetGain + dryGain * chunk.guarded[k];
            if constexpr (std::is_same_v<Sample, float>)
                chunk.guarded[k] = out;
            else
                writeFrame(outL, outR, k, out);
        }
    }

    void storeInto(EngineState& s) const
    {
        simd::store(s.history[0], history0);
        simd::store(s.history[1], history1);
        simd::store(s.history[2], history2);
        simd::store(s.filterHistory[0], filter0);
        simd::store(s.filterHistory[1], filter1);
        simd::store(s.filterHistory[2], filter2);
        simd::store(s.filterAccum, filterAccum);
        s.filterPhase = filterPhase;
    }

private:
    // The AVX or AVX-512 unit's pass on the same state, handed over in a record of its own (the
    // members themselves stay out of memory on the SSE2 path).
    template <typename Sample>
    void runOnAvx(Chunk& chunk, int frames, Sample* outL, Sample* outR)
    {
        RenderState state{history0, history1, history2, filter0, filter1, filter2, filterAccum, filterPhase};
        if constexpr (std::is_same_v<Sample, float>) {
            if (path == EnginePath::avx512)
                avx512::render(state, controls, chunk, frames);
            else
                avx::render(state, controls, chunk, frames);
        } else {
            if (path == EnginePath::avx512)
                avx512::render(state, controls, chunk, frames, outL, outR);
            else
                avx::render(state, controls, chunk, frames, outL, outR);
        }
        history0 = state.history0;
        history1 = state.history1;
        history2 = state.history2;
        filter0 = state.filter0;
        filter1 = state.filter1;
        filter2 = state.filter2;
        filterAccum = state.filterAccum;
        filterPhase = state.filterPhase;
    }

    Pair history0, history1, history2;  // network points, newest first
    Pair filter0, filter1, filter2;     // "Filter" points, newest first
    Pair filterAccum;
    double filterPhase;  // the "Filter" clock
    const double increment, span;
    const Pair filterIncrement, wetGain, dryGain;
    const RenderControls controls;
    const EnginePath path;
};

// Pass 4, the float path's output stage on its own, so that its constants need no registers in
// pass 3: dither, round and store.
void finishFloats(const Chunk& chunk, int frames, float* outL, float* outR)
{
    int k = 0;
    for (; k + 1 < frames; k += 2)
        writeFrames(outL, outR, k, lanes::ditherToFloat(chunk.guarded[k], chunk.noiseAfter[k]),
                    lanes::ditherToFloat(chunk.guarded[k + 1], chunk.noiseAfter[k + 1]));
    if (k < frames) writeFrame(outL, outR, k, lanes::ditherToFloat(chunk.guarded[k], chunk.noiseAfter[k]));
}

}  // namespace

template <typename Sample>
void runSampleLoop(EngineState& s, const BlockControls& c, const Sample* const* inputs, Sample* const* outputs,
                   std::int32_t sampleFrames)
{
    if (sampleFrames <= 0) return;
    // Held locally: the vector stores may alias anything, the buffer pointers included.
    const Sample* const inL = inputs[0];
    const Sample* const inR = inputs[1];
    Sample* const outL = outputs[0];
    Sample* const outR = outputs[1];
    const std::int32_t chunkFrames = overlapsOtherwise(inputs, outputs, sampleFrames) ? 1 : kChunkFrames;
    s.network.settle();

    const EnginePath path = s.path();
    Gathering gathering(s, c);
    Rendering rendering(s, c);
    const WidthWeights width = widthWeights(c.widthBlend);
    Chunk chunk;
    for (std::int32_t start = 0, end; start < sampleFrames; start = end) {
        end = chunkEnd(start, sampleFrames, chunkFrames);
        const int frames = end - start;
        const int steps = gathering.run(inL + start, inR + start, frames, chunk);
        stepNetwork(path, s.network, chunk, steps, c.feedbackGain, width);
        rendering.run(chunk, frames, outL + start, outR + start);
        if constexpr (std::is_same_v<Sample, float>) {
            if (path == EnginePath::avx512)
                avx512::finishFloats(chunk, frames, outL + start, outR + start);
            else if (path == EnginePath::avx)
                avx::finishFloats(chunk, frames, outL + start, outR + start);
            else
                finishFloats(chunk, frames, outL + start, outR + start);
        }
    }
    gathering.storeInto(s);
    rendering.storeInto(s);
}

template void runSampleLoop<float>(EngineState&, const BlockControls&, const float* const*, float* const*,
                                   std::int32_t);
template void runSampleLoop<double>(EngineState&, const BlockControls&, const double* const*, double* const*,
                                    std::int32_t);
