// The gathering pass of a chunk, the same on every path: the SSE2 path's sample loop
// (sample_loop.cpp) and the AVX and AVX-512 units' (wide_block.h) run it as it stands. Its
// functions are always inlined, so that in the wider units they are compiled for the unit's
// processor with the rest of its chunk loop; nothing of it is ever emitted on its own there.
#pragma once

#include "dsp/engine/block_controls.h"
#include "dsp/engine/chunk.h"
#include "dsp/engine/engine_state.h"
#include "dsp/engine/stereo_lanes.h"

#include <cstdint>
#include <type_traits>

#define MISTVALE_PASS_INLINE __attribute__((always_inline)) inline

namespace mistvale::dsp {

namespace passes {

MISTVALE_PASS_INLINE simd::Pair readFrame(const float* left, const float* right, std::int32_t i)
{
    return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i)));
}

// Frames i and i + 1: left, right of the first, then of the second.
MISTVALE_PASS_INLINE __m128 readFrames(const float* left, const float* right, std::int32_t i)
{
    const __m128i lefts = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(left + i));
    const __m128i rights = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(right + i));
    return _mm_castsi128_ps(_mm_unpacklo_epi32(lefts, rights));
}

MISTVALE_PASS_INLINE simd::Pair readFrame(const double* left, const double* right, std::int32_t i)
{
    return _mm_loadh_pd(_mm_load_sd(left + i), right + i);
}

// The first pass of a chunk: guard the input, advance the noise states (after the guard read them), gather at the
// "Derez" rate and note what each network step takes.
class Gathering {
public:
    MISTVALE_PASS_INLINE Gathering(const EngineState& s, const BlockControls& c)
        : inputAccum(simd::load(s.inputAccum)), phase(s.derezPhase),
          noise(lanes::Noise::of(s.noiseStateL, s.noiseStateR)), increment(c.derezIncrement), span(c.derezSpan),
          inputGain(simd::splat(c.inputGain)), derezIncrement(simd::splat(c.derezIncrement))
    {
    }

    // The chunk's `frames` frames from the buffers given; returns how many network steps they take.
    template <typename Sample>
    MISTVALE_PASS_INLINE int run(const Sample* inL, const Sample* inR, int frames, Chunk& chunk)
    {
        int steps = 0;
        int i = 0;
        if constexpr (std::is_same_v<Sample, float>) {
            // Two float frames at a time: one load per channel, one test for all four samples.
            for (; i + 1 < frames; i += 2) {
                const __m128 frames = readFrames(inL, inR, i);
                const __m128i audible = lanes::audibleFloats(frames);
                if (_mm_movemask_epi8(audible) == 0xFFFF) {  // as good as always, but for silence
                    gather<Sample>(chunk, steps, i, _mm_cvtps_pd(frames));
                    gather<Sample>(chunk, steps, i + 1, _mm_cvtps_pd(_mm_movehl_ps(frames, frames)));
                } else {
                    gather<Sample>(chunk, steps, i, lanes::guardFirstFrame(frames, audible, noise));
                    gather<Sample>(chunk, steps, i + 1, lanes::guardSecondFrame(frames, audible, noise));
                }
            }
        } else {
            for (; i + 1 < frames; i += 2) {
                const simd::Pair first = readFrame(inL, inR, i), second = readFrame(inL, inR, i + 1);
                const simd::Pair audibleFirst = lanes::audible(first), audibleSecond = lanes::audible(second);
                if (_mm_movemask_pd(_mm_and_pd(audibleFirst, audibleSecond)) == 3) {
                    gather<Sample>(chunk, steps, i, first);
                    gather<Sample>(chunk, steps, i + 1, second);
                } else {
                    gather<Sample>(chunk, steps, i,
                                   simd::select(audibleFirst, first, lanes::guardReplacement(noise.current())));
                    gather<Sample>(chunk, steps, i + 1,
                                   simd::select(audibleSecond, second, lanes::guardReplacement(noise.current())));
                }
            }
        }
        for (; i < frames; ++i)
            gather<Sample>(chunk, steps, i, lanes::guardInput(readFrame(inL, inR, i), noise.current()));
        chunk.stepFrame[steps] = -1;
        return steps;
    }

    MISTVALE_PASS_INLINE void storeInto(EngineState& s) const
    {
        simd::store(s.inputAccum, inputAccum);
        s.derezPhase = phase;
        s.noiseStateL = noise.left();
        s.noiseStateR = noise.right();
    }

private:
    // The double path has no dither, so it converts the noise states only where the guard
    // replaces a sample; the float path keeps each frame's for its output stage.
    template <typename Sample>
    MISTVALE_PASS_INLINE void gather(Chunk& chunk, int& steps, int i, simd::Pair in)
    {
        chunk.guarded[i] = in;
        if constexpr (std::is_same_v<Sample, float>) {
            noise.advance();
            chunk.noiseAfter[i] = noise.plusTwo52;
        } else {
            noise.step();
        }
        phase = phase + increment;
        inputAccum = (in * inputGain) * derezIncrement + inputAccum;
        if (phase > kClockThreshold) {
            phase = 0.0;  // any excess is dropped, not carried
            chunk.stepFrame[steps] = i;
            chunk.stepInput[steps++] = inputAccum;
            inputAccum = _mm_setzero_pd();
        }
        chunk.derezPosition[i] = simd::splat(phase * span);
    }

    simd::Pair inputAccum;
    double phase;  // the "Derez" clock
    lanes::Noise noise;
    const double increment, span;
    const simd::Pair inputGain, derezIncrement;
};

}  // namespace passes

}  // namespace mistvale::dsp
