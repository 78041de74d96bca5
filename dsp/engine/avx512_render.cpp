// The rendering pass (paired_render.h) and the float output stage of the AVX-512 path: the pass as
// on AVX, two frames per four-lane vector, with 32 registers; the output stage four frames per
// eight-lane vector. Every function here is compiled for AVX-512 (avx512_target.h).
#include "dsp/engine/avx_render.h"

#include "dsp/engine/dither.h"
#include "dsp/engine/stereo_lanes.h"
#include "dsp/simd/avx512_target.h"

#define MISTVALE_RENDER MISTVALE_AVX512
#define MISTVALE_RENDER_INLINE MISTVALE_AVX512_INLINE

namespace avx512 {

#include "dsp/engine/paired_render.h"

namespace {

MISTVALE_AVX512_INLINE Octet loadOctet(const Pair* at)
{
    return _mm512_loadu_pd(reinterpret_cast<const double*>(at));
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

}  // namespace

MISTVALE_AVX512 void finishFloats(const Chunk& chunk, int frames, float* outL, float* outR)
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

}  // namespace avx512
