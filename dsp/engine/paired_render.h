// Two frames per four-lane vector (lanes: frame k left and right, frame k + 1 left and right)
// for what does not chain from frame to frame: the first interpolation, the smoother's input, the
// second interpolation and the mix. The "Filter" clock and the smoother's gathering chain, and
// run a frame at a time between them. Each lane does exactly the operations of the SSE2 pass, in
// the same order, on the same operands.
//
// The body of the rendering pass of the AVX and the AVX-512 units (avx_engine.cpp,
// avx512_engine.cpp, which takes it for the frames its four-frame pass leaves over), each of
// which includes it inside its own namespace, with MISTVALE_RENDER_INLINE as its target's mark and
// Quad as its four-lane type. It includes nothing itself; its unit includes what it needs first.

namespace {

using simd::Pair;

MISTVALE_RENDER_INLINE Quad loadQuad(const Pair* at)
{
    return _mm256_loadu_pd(reinterpret_cast<const double*>(at));
}

MISTVALE_RENDER_INLINE void storeQuad(Pair* at, Quad value)
{
    _mm256_storeu_pd(reinterpret_cast<double*>(at), value);
}

// Frame k's pair in the low lanes, frame k + 1's in the high lanes.
MISTVALE_RENDER_INLINE Quad twoFrames(Pair first, Pair second)
{
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(first), second, 1);
}

MISTVALE_RENDER_INLINE Pair firstFrame(Quad v)
{
    return _mm256_castpd256_pd128(v);
}

MISTVALE_RENDER_INLINE Pair secondFrame(Quad v)
{
    return _mm256_extractf128_pd(v, 1);
}

// As lanes::splineSum, for any lane count.
template <typename Value>
MISTVALE_RENDER_INLINE Value splineSum(Value old, Value mid, Value newest, Value t, Value one)
{
    const Value s = one - t;
    const Value rising = (old * s + mid * t) * s + mid;
    const Value falling = (newest * t + mid * s) * t;
    return rising + falling;
}

// Frames `start` to `frames` - 1 of the chunk, the first of them at its network step `step` (the
// index of the first of its steps at or after `start`).
template <bool kStoreDoubles>
MISTVALE_RENDER_INLINE void renderFrames(RenderState& state, const BlockControls& c, Chunk& chunk, int start, int step,
                                         int frames, double* outL, double* outR)
{
    Pair h0 = state.history0, h1 = state.history1, h2 = state.history2;
    Pair f0 = state.filter0, f1 = state.filter1, f2 = state.filter2;
    Pair accum = state.filterAccum;
    double phase = state.filterPhase;
    const double increment = c.filterIncrement, span = c.filterSpan;
    const Quad filterIncrement = _mm256_set1_pd(increment), wet = _mm256_set1_pd(c.wetGain),
               dry = _mm256_set1_pd(c.dryGain), firstStage = _mm256_set1_pd(kFirstStageFactor),
               secondStage = _mm256_set1_pd(kSecondStageFactor), one = _mm256_set1_pd(1.0);
    int k = start;
    for (; k + 1 < frames; k += 2) {
        // The points each frame interpolates between: a step lands on one of the two at most.
        takeStep(chunk, k, step, h0, h1, h2);
        const Pair g0 = h0, g1 = h1, g2 = h2;
        takeStep(chunk, k + 1, step, h0, h1, h2);
        const Quad tail =
            splineSum(twoFrames(g2, h2), twoFrames(g1, h1), twoFrames(g0, h0), loadQuad(chunk.derezPosition + k), one);
        const Quad gathered = (tail * firstStage) * filterIncrement;

        // The smoother, frame by frame.
        smoothFrame(firstFrame(gathered), accum, phase, increment, f0, f1, f2);
        const Pair e0 = f0, e1 = f1, e2 = f2;
        const double firstPosition = phase * span;
        smoothFrame(secondFrame(gathered), accum, phase, increment, f0, f1, f2);
        const Quad position = twoFrames(_mm_set1_pd(firstPosition), _mm_set1_pd(phase * span));

        const Quad smooth = splineSum(twoFrames(e2, f2), twoFrames(e1, f1), twoFrames(e0, f0), position, one);
        const Quad out = (smooth * secondStage) * wet + dry * loadQuad(chunk.guarded + k);
        if constexpr (kStoreDoubles) {
            const Pair first = firstFrame(out), second = secondFrame(out);
            _mm_storeu_pd(outL + k, _mm_unpacklo_pd(first, second));
            _mm_storeu_pd(outR + k, _mm_unpackhi_pd(first, second));
        } else {
            storeQuad(chunk.guarded + k, out);
        }
    }
    if (k < frames) {  // the odd last frame, alone
        takeStep(chunk, k, step, h0, h1, h2);
        const Pair tail = splineSum(h2, h1, h0, chunk.derezPosition[k], firstFrame(one));
        smoothFrame((tail * firstFrame(firstStage)) * firstFrame(filterIncrement), accum, phase, increment, f0, f1, f2);
        const Pair smooth = splineSum(f2, f1, f0, _mm_set1_pd(phase * span), firstFrame(one));
        const Pair out = (smooth * firstFrame(secondStage)) * firstFrame(wet) + firstFrame(dry) * chunk.guarded[k];
        if constexpr (kStoreDoubles) {
            _mm_storel_pd(outL + k, out);
            _mm_storeh_pd(outR + k, out);
        } else {
            chunk.guarded[k] = out;
        }
    }
    state = {h0, h1, h2, f0, f1, f2, accum, phase};
}

}  // namespace
