// The AVX-512 path's unit: a block's chunks (wide_block.h) with the network steps of
// paired_steps.h compiled for AVX-512VL, whose 32 vector registers hold what AVX's 16 spill (its
// vectors are AVX's four lanes), and the rendering pass and the float output stage four frames
// per eight-lane vector (lanes: frame k left and right, then frames k + 1 to k + 3 the same): each
// lane does exactly the operations of the SSE2 pass, in the same order, on the same operands; the
// frames left over at a chunk's end go through the paired pass (paired_render.h). Every function
// here is compiled for AVX-512 (avx512_target.h).
#include "dsp/engine/avx_engine.h"

#include "dsp/engine/buffer_overlap.h"
#include "dsp/engine/chunk.h"
#include "dsp/engine/chunk_bounds.h"
#include "dsp/engine/dither.h"
#include "dsp/engine/gathering.h"
#include "dsp/engine/stereo_lanes.h"
#include "dsp/network/avx_steps.h"
#include "dsp/simd/avx512_target.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#define MISTVALE_STEPS MISTVALE_AVX512
#define MISTVALE_STEPS_INLINE MISTVALE_AVX512_INLINE
#define MISTVALE_RENDER_INLINE MISTVALE_AVX512_INLINE
#define MISTVALE_BLOCK MISTVALE_AVX512
#define MISTVALE_BLOCK_INLINE MISTVALE_AVX512_INLINE

namespace mistvale::dsp::avx512 {

// The choices of paired_steps.h for AVX-512VL's 32 vector registers: the two lines of length 4 and
// the feedback vectors held across a chunk's pairs, and eight lines' positions advanced at a time
// by its AVX2 forms.
constexpr bool kHoldShortLines = true;
constexpr bool kHoldFeedback = true;
constexpr int kPositionLanes = 8;

#include "dsp/network/paired_steps.h"

#include "dsp/engine/paired_render.h"

namespace {

MISTVALE_AVX512_INLINE Octet loadOctet(const Pair* at)
{
    return _mm512_loadu_pd(reinterpret_cast<const double*>(at));
}

// Four frames' pairs in one vector, frame k's in the lowest lanes.
MISTVALE_AVX512_INLINE Octet fourFrames(const Pair (&p)[4])
{
    return _mm512_insertf64x4(_mm512_castpd256_pd512(twoFrames(p[0], p[1])), twoFrames(p[2], p[3]), 1);
}

// Frame j's pair of four frames.
template <int j>
MISTVALE_AVX512_INLINE Pair frameOf(Octet v)
{
    if constexpr (j == 0)
        return _mm512_castpd512_pd128(v);
    else
        return _mm512_extractf64x2_pd(v, j);
}

// The chunk's rendering pass, four frames per eight-lane vector where it can, as the paired pass
// does it two per four lanes (paired_render.h), which then takes the frames left over.
template <bool kStoreDoubles>
MISTVALE_AVX512_INLINE void renderChunk(RenderState& state, const BlockControls& c, Chunk& chunk, int frames,
                                        double* outL, double* outR)
{
    Pair h0 = state.history0, h1 = state.history1, h2 = state.history2;
    Pair f0 = state.filter0, f1 = state.filter1, f2 = state.filter2;
    Pair accum = state.filterAccum;
    double phase = state.filterPhase;
    const double increment = c.filterIncrement, span = c.filterSpan;
    const Octet filterIncrement = _mm512_set1_pd(increment), wet = _mm512_set1_pd(c.wetGain),
                dry = _mm512_set1_pd(c.dryGain), firstStage = _mm512_set1_pd(kFirstStageFactor),
                secondStage = _mm512_set1_pd(kSecondStageFactor), one = _mm512_set1_pd(1.0);
    // Left and right of frames k to k + 3 in turn, to all four lefts, then all four rights.
    const __m512i byChannel = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    int step = 0;
    int k = 0;
    for (; k + 3 < frames; k += 4) {
        // The points each frame interpolates between: a step lands on two of the four at most.
        Pair old[4], mid[4], newest[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            takeStep(chunk, k + j, step, h0, h1, h2);
            old[j] = h2;
            mid[j] = h1;
            newest[j] = h0;
        }
        const Octet tail =
            splineSum(fourFrames(old), fourFrames(mid), fourFrames(newest), loadOctet(chunk.derezPosition + k), one);
        const Octet gathered = (tail * firstStage) * filterIncrement;

        // The smoother, frame by frame.
        Pair position[4];
        smoothFrame(frameOf<0>(gathered), accum, phase, increment, f0, f1, f2);
        old[0] = f2, mid[0] = f1, newest[0] = f0, position[0] = _mm_set1_pd(phase * span);
        smoothFrame(frameOf<1>(gathered), accum, phase, increment, f0, f1, f2);
        old[1] = f2, mid[1] = f1, newest[1] = f0, position[1] = _mm_set1_pd(phase * span);
        smoothFrame(frameOf<2>(gathered), accum, phase, increment, f0, f1, f2);
        old[2] = f2, mid[2] = f1, newest[2] = f0, position[2] = _mm_set1_pd(phase * span);
        smoothFrame(frameOf<3>(gathered), accum, phase, increment, f0, f1, f2);
        old[3] = f2, mid[3] = f1, newest[3] = f0, position[3] = _mm_set1_pd(phase * span);

        const Octet smooth = splineSum(fourFrames(old), fourFrames(mid), fourFrames(newest), fourFrames(position), one);
        const Octet out = (smooth * secondStage) * wet + dry * loadOctet(chunk.guarded + k);
        if constexpr (kStoreDoubles) {
            const Octet channels = _mm512_permutexvar_pd(byChannel, out);
            _mm256_storeu_pd(outL + k, _mm512_castpd512_pd256(channels));
            _mm256_storeu_pd(outR + k, _mm512_extractf64x4_pd(channels, 1));
        } else {
            _mm512_storeu_pd(reinterpret_cast<double*>(chunk.guarded + k), out);
        }
    }
    state = {h0, h1, h2, f0, f1, f2, accum, phase};
    renderFrames<kStoreDoubles>(state, c, chunk, k, step, frames, outL, outR);
}

// As lanes::ditherScale, for eight lanes: zero takes 2^62 where the comparison's mask says so.
MISTVALE_AVX512_INLINE Octet ditherScale(Octet rounded)
{
    const Octet exponentField = _mm512_set1_pd(__builtin_inf()), nonFinite = _mm512_set1_pd(0x1p128);
    const Octet completion = _mm512_set1_pd(0x1p63), zeroPower = _mm512_set1_pd(0x1p62);
    const Octet below = _mm512_min_pd(_mm512_and_pd(rounded, exponentField), nonFinite) * completion;
    return _mm512_mask_mov_pd(below, _mm512_cmp_pd_mask(rounded, _mm512_setzero_pd(), _CMP_EQ_OQ), zeroPower);
}

// As lanes::flushSubnormals, for eight float lanes.
MISTVALE_AVX512_INLINE __m256 flushSubnormals(__m256 samples)
{
    const __m256i bits = _mm256_castps_si256(samples);
    const __m256i magnitude = _mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFFFF));
    const __m256i subnormal = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x00800000), magnitude);
    return _mm256_castsi256_ps(_mm256_andnot_si256(_mm256_and_si256(subnormal, magnitude), bits));
}

// The float path's output stage of the chunk's `frames` frames.
MISTVALE_AVX512_INLINE void finishFloats(const Chunk& chunk, int frames, float* outL, float* outR)
{
    const Octet centreOffset = _mm512_set1_pd(0x1p52 + kNoiseCentre), noiseScale = _mm512_set1_pd(kNoiseScale);
    // Left and right of frames k to k + 3 in turn, to all four lefts, then all four rights.
    const __m256i byChannel = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    int k = 0;
    for (; k + 3 < frames; k += 4) {
        const Octet out = loadOctet(chunk.guarded + k);
        const Octet scale = ditherScale(_mm512_cvtps_pd(_mm512_cvtpd_ps(out)));
        const Octet centred = (loadOctet(chunk.noiseAfter + k) - centreOffset) * noiseScale;
        const __m256 samples =
            _mm256_permutevar8x32_ps(flushSubnormals(_mm512_cvtpd_ps(scale * centred + out)), byChannel);
        _mm_storeu_ps(outL + k, _mm256_castps256_ps128(samples));
        _mm_storeu_ps(outR + k, _mm256_extractf128_ps(samples, 1));
    }
    for (; k < frames; ++k) {
        const __m128 last = lanes::ditherToFloat(chunk.guarded[k], chunk.noiseAfter[k]);
        _mm_store_ss(outL + k, last);
        _mm_store_ss(outR + k, _mm_shuffle_ps(last, last, 1));
    }
}

}  // namespace

#include "dsp/engine/wide_block.h"

}  // namespace mistvale::dsp::avx512
