#include "dsp/engine/sample_loop.h"

#include "dsp/engine/chunk_bounds.h"
#include "dsp/engine/stereo_lanes.h"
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
// step depends only on what the gathering gave it.
//
// A chunk reads all its inputs before it writes any output, so buffers given in place or
// crossed (an output over the other input) are safe; buffers that overlap in any other way
// (the float path stores two frames of a channel at once, so the outputs count too) are run a
// frame per chunk, which is the frame-by-frame order itself.

namespace {

constexpr double kClockThreshold = 1.0;
// The first stage hands the smoother minus half the interpolated tail; the second stage's 0.5
// gives back the interpolated value itself.
constexpr double kFirstStageFactor = -0.25;
constexpr double kSecondStageFactor = 0.5;

constexpr int kChunkFrames = 64;  // at most 32 network steps: a step is never two frames running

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

// What the gathering pass hands on to the passes after it, per frame and per network step.
struct Chunk {
    Pair guarded[kChunkFrames];     // the guarded input, for the dry mix; then the float path's output
    Pair noiseAfter[kChunkFrames];  // both noise states after the frame's advance, for the dither
    Pair stepInput[kChunkFrames];   // the accumulators each network step takes, then its shaped point
};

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

    Pair history0 = simd::load(s.history[0]), history1 = simd::load(s.history[1]), history2 = simd::load(s.history[2]);
    Pair filter0 = simd::load(s.filterHistory[0]), filter1 = simd::load(s.filterHistory[1]),
         filter2 = simd::load(s.filterHistory[2]);
    Pair inputAccum = simd::load(s.inputAccum), filterAccum = simd::load(s.filterAccum);
    // The "Derez" clock twice over: stepped here by the gathering pass, and again as lane 0 of
    // phases by the pass that interpolates.
    double gatherPhase = s.derezPhase;
    Pair phases = pairOf(s.derezPhase, s.filterPhase);  // derez, filter
    lanes::Noise noise = lanes::Noise::of(s.noiseStateL, s.noiseStateR);

    const Pair increments = pairOf(c.derezIncrement, c.filterIncrement);
    const Pair spans = pairOf(c.derezSpan, c.filterSpan);
    const Pair inputGain = splat(c.inputGain), derezIncrement = splat(c.derezIncrement);
    const Pair filterIncrement = splat(c.filterIncrement);
    const Pair wetGain = splat(c.wetGain), dryGain = splat(c.dryGain);
    const WidthWeights width = widthWeights(c.widthBlend);
    const Pair zero = _mm_setzero_pd();
    constexpr Pair kThreshold = lanes::constant(kClockThreshold);
    constexpr Pair kFirstStage = lanes::constant(kFirstStageFactor);
    constexpr Pair kSecondStage = lanes::constant(kSecondStageFactor);

    Chunk chunk;
    for (std::int32_t start = 0, end; start < sampleFrames; start = end) {
        end = chunkEnd(start, sampleFrames, chunkFrames);

        // Guard and gather; the noise states advance here, once per frame, after the guard read them.
        int steps = 0;
        const auto gather = [&](std::int32_t i, Pair in) {
            noise.advance();
            chunk.guarded[i - start] = in;
            chunk.noiseAfter[i - start] = noise.plusTwo52;
            gatherPhase = gatherPhase + c.derezIncrement;
            inputAccum = (in * inputGain) * derezIncrement + inputAccum;
            if (gatherPhase > kClockThreshold) {
                gatherPhase = 0.0;  // any excess is dropped, not carried
                chunk.stepInput[steps++] = inputAccum;
                inputAccum = zero;
            }
        };
        std::int32_t i = start;
        if constexpr (std::is_same_v<Sample, float>) {
            // Two float frames at a time: one load per channel, one test for all four samples.
            for (; i + 1 < end; i += 2) {
                const __m128 frames = readFrames(inL, inR, i);
                const __m128i audible = lanes::audibleFloats(frames);
                if (_mm_movemask_epi8(audible) == 0xFFFF) {  // as good as always, but for silence
                    gather(i, _mm_cvtps_pd(frames));
                    gather(i + 1, _mm_cvtps_pd(_mm_movehl_ps(frames, frames)));
                } else {
                    gather(i, lanes::guardFirstFrame(frames, audible, noise));
                    gather(i + 1, lanes::guardSecondFrame(frames, audible, noise));
                }
            }
        } else {
            for (; i + 1 < end; i += 2) {
                const Pair first = readFrame(inL, inR, i), second = readFrame(inL, inR, i + 1);
                const Pair audibleFirst = lanes::audible(first), audibleSecond = lanes::audible(second);
                if (_mm_movemask_pd(_mm_and_pd(audibleFirst, audibleSecond)) == 3) {
                    gather(i, first);
                    gather(i + 1, second);
                } else {
                    gather(i, simd::select(audibleFirst, first, lanes::guardReplacement(noise)));
                    gather(i + 1, simd::select(audibleSecond, second, lanes::guardReplacement(noise)));
                }
            }
        }
        for (; i < end; ++i) gather(i, lanes::guardInput(readFrame(inL, inR, i), noise));

        for (int k = 0; k < steps; ++k)
            chunk.stepInput[k] = shapeTail(networkStep(s.network, chunk.stepInput[k], c.feedbackGain), width);

        // Interpolate, smooth, mix and finish, taking the shaped points where the clock fires again.
        int step = 0;
#pragma GCC unroll 2
        for (std::int32_t i = start; i < end; ++i) {
            phases = phases + increments;
            const int fired = _mm_movemask_pd(_mm_cmpgt_pd(phases, kThreshold));
            if (fired & 1) {
                phases = _mm_move_sd(phases, zero);
                history2 = history1;
                history1 = history0;
                history0 = chunk.stepInput[step++];
            }

            // Both positions at once; a "Filter" step restarts its clock, and 0 x span is 0.
            Pair positions = phases * spans;
            const Pair derezPosition = _mm_unpacklo_pd(positions, positions);
            const Pair tail = lanes::splineSum(history2, history1, history0, derezPosition);
            filterAccum = (tail * kFirstStage) * filterIncrement + filterAccum;
            if (fired & 2) {
                filter2 = filter1;
                filter1 = filter0;
                filter0 = filterAccum;
                filterAccum = zero;
                phases = _mm_move_sd(zero, phases);
                positions = _mm_move_sd(zero, positions);
            }

            const Pair filterPosition = _mm_unpackhi_pd(positions, positions);
            const Pair smooth = lanes::splineSum(filter2, filter1, filter0, filterPosition);
            const Pair out = (smooth * kSecondStage) * wetGain + dryGain * chunk.guarded[i - start];
            if constexpr (std::is_same_v<Sample, float>)
                chunk.guarded[i - start] = out;
            else
                writeFrame(outL, outR, i, out);
        }

        // The float path's output stage on its own, so that its constants need no registers above.
        if constexpr (std::is_same_v<Sample, float>) {
            std::int32_t i = start;
            for (; i + 1 < end; i += 2) {
                const int k = i - start;
                writeFrames(outL, outR, i, lanes::ditherToFloat(chunk.guarded[k], chunk.noiseAfter[k]),
                            lanes::ditherToFloat(chunk.guarded[k + 1], chunk.noiseAfter[k + 1]));
            }
            if (i < end)
                writeFrame(outL, outR, i, lanes::ditherToFloat(chunk.guarded[i - start], chunk.noiseAfter[i - start]));
        }
    }

    simd::store(s.history[0], history0);
    simd::store(s.history[1], history1);
    simd::store(s.history[2], history2);
    simd::store(s.filterHistory[0], filter0);
    simd::store(s.filterHistory[1], filter1);
    simd::store(s.filterHistory[2], filter2);
    simd::store(s.inputAccum, inputAccum);
    simd::store(s.filterAccum, filterAccum);
    s.derezPhase = simd::leftLane(phases);
    s.filterPhase = simd::rightLane(phases);
    s.noiseStateL = noise.left();
    s.noiseStateR = noise.right();
}

template void runSampleLoop<float>(EngineState&, const BlockControls&, const float* const*, float* const*,
                                   std::int32_t);
template void runSampleLoop<double>(EngineState&, const BlockControls&, const double* const*, double* const*,
                                    std::int32_t);
