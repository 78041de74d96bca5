// The AVX path's unit: a block's chunks (wide_block.h) with the network steps of paired_steps.h,
// the rendering pass of paired_render.h and the float output stage, two frames (or two steps)
// per four-lane vector, and the steps alone for the bench (stepNetwork, avx_steps.h). Every
// function here is compiled for AVX (avx_target.h).
#include "dsp/engine/avx_engine.h"

#include "dsp/engine/buffer_overlap.h"
#include "dsp/engine/chunk.h"
#include "dsp/engine/chunk_bounds.h"
#include "dsp/engine/dither.h"
#include "dsp/engine/gathering.h"
#include "dsp/engine/stereo_lanes.h"
#include "dsp/network/avx_steps.h"
#include "dsp/simd/avx_target.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#define MISTVALE_STEPS MISTVALE_AVX
#define MISTVALE_STEPS_INLINE MISTVALE_AVX_INLINE
#define MISTVALE_RENDER_INLINE MISTVALE_AVX_INLINE
#define MISTVALE_BLOCK MISTVALE_AVX
#define MISTVALE_BLOCK_INLINE MISTVALE_AVX_INLINE

namespace mistvale::dsp::avx {

// The choices of paired_steps.h for AVX's 16 vector registers: the two lines of length 4 and the
// feedback vectors stay in memory across a chunk's pairs (held, they spill and gain nothing), and
// its integer vectors advance four lines' positions at a time.
constexpr bool kHoldShortLines = false;
constexpr bool kHoldFeedback = false;
constexpr int kPositionLanes = 4;

#include "dsp/network/paired_steps.h"

#include "dsp/engine/paired_render.h"

namespace {

// As lanes::ditherScale, for four lanes.
MISTVALE_AVX_INLINE Quad ditherScale(Quad rounded)
{
    const Quad exponentField = _mm256_set1_pd(__builtin_inf()), nonFinite = _mm256_set1_pd(0x1p128);
    const Quad completion = _mm256_set1_pd(0x1p63), zeroPower = _mm256_set1_pd(0x1p62);
    const Quad below = _mm256_min_pd(_mm256_and_pd(rounded, exponentField), nonFinite) * completion;
    return _mm256_or_pd(below, _mm256_and_pd(_mm256_cmp_pd(rounded, _mm256_setzero_pd(), _CMP_EQ_OQ), zeroPower));
}

// The float path's output stage of the chunk's `frames` frames.
MISTVALE_AVX_INLINE void finishFloats(const Chunk& chunk, int frames, float* outL, float* outR)
{
    const Quad centreOffset = _mm256_set1_pd(0x1p52 + kNoiseCentre), noiseScale = _mm256_set1_pd(kNoiseScale);
    const __m256 magnitudeBits = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 smallestNormal = _mm256_set1_ps(FLT_MIN);
    int k = 0;
    for (; k + 3 < frames; k += 4) {
        // Frames k and k + 1, then k + 2 and k + 3, each as lanes::ditherToFloat before its flush.
        const Quad out0 = loadQuad(chunk.guarded + k), out1 = loadQuad(chunk.guarded + k + 2);
        const Quad scale0 = ditherScale(_mm256_cvtps_pd(_mm256_cvtpd_ps(out0)));
        const Quad scale1 = ditherScale(_mm256_cvtps_pd(_mm256_cvtpd_ps(out1)));
        const Quad centred0 = (loadQuad(chunk.noiseAfter + k) - centreOffset) * noiseScale;
        const Quad centred1 = (loadQuad(chunk.noiseAfter + k + 2) - centreOffset) * noiseScale;
        const __m128 first = _mm256_cvtpd_ps(scale0 * centred0 + out0),
                     second = _mm256_cvtpd_ps(scale1 * centred1 + out1);
        // The four lefts, then the four rights, flushed as lanes::flushSubnormals does: a float whose
        // magnitude lies below the smallest normal one (zero too: no change) keeps its sign only.
        const __m256 byChannel =
            _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))),
                                 _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)), 1);
        const __m256 magnitude = _mm256_and_ps(byChannel, magnitudeBits);
        const __m256 subnormal = _mm256_cmp_ps(magnitude, smallestNormal, _CMP_LT_OQ);
        const __m256 flushed = _mm256_andnot_ps(_mm256_and_ps(subnormal, magnitude), byChannel);
        _mm_storeu_ps(outL + k, _mm256_castps256_ps128(flushed));
        _mm_storeu_ps(outR + k, _mm256_extractf128_ps(flushed, 1));
    }
    for (; k < frames; ++k) {
        const __m128 last = lanes::ditherToFloat(chunk.guarded[k], chunk.noiseAfter[k]);
        _mm_store_ss(outL + k, last);
        _mm_store_ss(outR + k, _mm_shuffle_ps(last, last, 1));
    }
}

// The chunk's rendering pass, two frames per four-lane vector.
template <bool kStoreDoubles>
MISTVALE_AVX_INLINE void renderChunk(RenderState& state, const BlockControls& controls, Chunk& chunk, int frames,
                                     double* outL, double* outR)
{
    renderFrames<kStoreDoubles>(state, controls, chunk, 0, 0, frames, outL, outR);
}

}  // namespace

#include "dsp/engine/wide_block.h"

}  // namespace mistvale::dsp::avx
