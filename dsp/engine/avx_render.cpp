// The rendering pass (paired_render.h) and the float output stage of the AVX path, two frames
// per four-lane vector. Every function here is compiled for AVX (avx_target.h).
#include "dsp/engine/avx_render.h"

#include "dsp/engine/dither.h"
#include "dsp/engine/stereo_lanes.h"
#include "dsp/simd/avx_target.h"

#define MISTVALE_RENDER_INLINE MISTVALE_AVX_INLINE

namespace avx {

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

}  // namespace

MISTVALE_AVX void finishFloats(const Chunk& chunk, int frames, float* outL, float* outR)
{
    const Quad centreOffset = _mm256_set1_pd(0x1p52 + kNoiseCentre), noiseScale = _mm256_set1_pd(kNoiseScale);
    int k = 0;
    for (; k + 1 < frames; k += 2) {
        const Quad out = loadQuad(chunk.guarded + k);
        const Quad scale = ditherScale(_mm256_cvtps_pd(_mm256_cvtpd_ps(out)));
        const Quad centred = (loadQuad(chunk.noiseAfter + k) - centreOffset) * noiseScale;
        // Left and right of frame k, then of frame k + 1; stored as both lefts, then both rights.
        const __m128 both = lanes::flushSubnormals(_mm256_cvtpd_ps(scale * centred + out));
        const __m128 byChannel = _mm_shuffle_ps(both, both, _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storel_pi(reinterpret_cast<__m64*>(outL + k), byChannel);
        _mm_storeh_pi(reinterpret_cast<__m64*>(outR + k), byChannel);
    }
    if (k < frames) {
        const __m128 last = lanes::ditherToFloat(chunk.guarded[k], chunk.noiseAfter[k]);
        _mm_store_ss(outL + k, last);
        _mm_store_ss(outR + k, _mm_shuffle_ps(last, last, 1));
    }
}

MISTVALE_AVX void render(RenderState& state, const RenderControls& controls, Chunk& chunk, int frames, double* outL,
                         double* outR)
{
    renderFrames<true>(state, controls, chunk, 0, 0, frames, outL, outR);
}

MISTVALE_AVX void render(RenderState& state, const RenderControls& controls, Chunk& chunk, int frames)
{
    renderFrames<false>(state, controls, chunk, 0, 0, frames, nullptr, nullptr);
}

}  // namespace avx
