/*
 * Runs a block of stereo frames through the reverb in double precision. Guarded input accumulates
 * until the first clock fires a network step; the interpolated tail then accumulates until the
 * second clock fires, and the interpolated result is mixed with the guarded dry input. State is
 * read from EngineState once and written back after the last frame, so the next block carries on
 * where this one stopped.
 */
#include "engine/sample_loop.h"

#include "engine/stereo_lanes.h"
#include "network/exact_arithmetic.h"
#include "network/tail_shaping.h"

#include <type_traits>

namespace {

// The comparison is strict, so a phase of exactly 1.0 waits one more frame: from zero with an
// increment of 0.25, a clock fires on the fifth frame at 1.25.
constexpr double kClockThreshold = 1.0;
// The first stage hands the smoother minus half the interpolated tail; the second stage's 0.5
// gives back the interpolated value itself.
constexpr double kFirstStageFactor = -0.25;
constexpr double kSecondStageFactor = 0.5;

inline Pair readFrame(const float* const* inputs, std::int32_t i)
{
    return pairOf(static_cast<double>(inputs[0][i]), static_cast<double>(inputs[1][i]));
}

inline Pair readFrame(const double* const* inputs, std::int32_t i)
{
    return pairOf(inputs[0][i], inputs[1][i]);
}

}  // namespace

// The state of the frame loop stays in registers for the whole block: both channels in the
// lanes of one vector, both clocks in the lanes of another (derez, filter).
template <typename Sample>
void runSampleLoop(EngineState& s, const BlockControls& c, const Sample* const* inputs, Sample* const* outputs,
                   std::int32_t sampleFrames)
{
    if (sampleFrames <= 0) return;
    Pair history0 = load(s.history[0]), history1 = load(s.history[1]), history2 = load(s.history[2]);
    Pair filter0 = load(s.filterHistory[0]), filter1 = load(s.filterHistory[1]), filter2 = load(s.filterHistory[2]);
    Pair inputAccum = load(s.inputAccum), filterAccum = load(s.filterAccum);
    Pair phases = pairOf(s.derezPhase, s.filterPhase);
    __m128i noise = lanes::noisePair(s.noiseStateL, s.noiseStateR);

    const Pair increments = pairOf(c.derezIncrement, c.filterIncrement);
    const Pair spans = pairOf(c.derezSpan, c.filterSpan);
    const Pair inputGain = splat(c.inputGain), derezIncrement = splat(c.derezIncrement);
    const Pair filterIncrement = splat(c.filterIncrement);
    const Pair wetGain = splat(c.wetGain), dryGain = splat(c.dryGain);
    const WidthWeights width = widthWeights(c.widthBlend);
    const Pair zero = _mm_setzero_pd();

    for (std::int32_t i = 0; i < sampleFrames; ++i) {
        // Both channels are read before either output is written, so a frame may be processed in
        // place.
        const Pair in = lanes::guardInput(readFrame(inputs, i), noise);

        phases = phases + increments;
        // Weighting by the increment keeps the sum near an average whatever the clock rate: five
        // frames of 1.0 at 0.25 add up to 1.25 before the gain.
        inputAccum = (in * inputGain) * derezIncrement + inputAccum;
        // Bit 0 is the derez clock, bit 1 the filter clock; both are decided before either phase
        // is reset.
        const int fired = _mm_movemask_pd(_mm_cmpgt_pd(phases, splat(kClockThreshold)));
        if (fired & 1) {
            phases = _mm_move_sd(phases, zero);  // any excess is dropped, not carried
            const Pair shaped = shapeTail(networkStep(s.network, inputAccum, c.feedbackGain), width);
            history2 = history1;
            history1 = history0;
            history0 = shaped;
            inputAccum = zero;
        }

        // Taken after the reset, so a frame that fired sits at position 0, where the spline sum is
        // oldest plus middle. Lane 0 is duplicated because both channels share the clock.
        const Pair derezPosition = _mm_unpacklo_pd(phases * spans, phases * spans);
        const Pair tail = lanes::splineSum(history2, history1, history0, derezPosition);
        filterAccum = (tail * splat(kFirstStageFactor)) * filterIncrement + filterAccum;
        if (fired & 2) {
            filter2 = filter1;
            filter1 = filter0;
            filter0 = filterAccum;
            filterAccum = zero;
            // The operands are swapped compared with the derez reset: this keeps lane 0 and clears
            // lane 1.
            phases = _mm_move_sd(zero, phases);
        }

        const Pair filterPosition = _mm_unpackhi_pd(phases * spans, phases * spans);
        const Pair smooth = lanes::splineSum(filter2, filter1, filter0, filterPosition);
        const Pair out = (smooth * splat(kSecondStageFactor)) * wetGain + dryGain * in;

        if constexpr (std::is_same_v<Sample, float>) {
            const __m128 rounded = lanes::ditherToFloat(out, noise);
            _mm_store_ss(outputs[0] + i, rounded);
            _mm_store_ss(outputs[1] + i, _mm_shuffle_ps(rounded, rounded, 1));
        } else {
            // Nothing is dithered here, but the states must still move on each frame because the
            // input guard draws on them.
            noise = lanes::advanceNoise(noise);
            _mm_storel_pd(outputs[0] + i, out);
            _mm_storeh_pd(outputs[1] + i, out);
        }
    }

    store(s.history[0], history0);
    store(s.history[1], history1);
    store(s.history[2], history2);
    store(s.filterHistory[0], filter0);
    store(s.filterHistory[1], filter1);
    store(s.filterHistory[2], filter2);
    store(s.inputAccum, inputAccum);
    store(s.filterAccum, filterAccum);
    s.derezPhase = leftLane(phases);
    s.filterPhase = rightLane(phases);
    s.noiseStateL = static_cast<std::uint32_t>(_mm_cvtsi128_si32(noise));
    s.noiseStateR = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(noise, 4)));
}

// The template body is visible only in this unit, so both sample types are instantiated here.
template void runSampleLoop<float>(EngineState&, const BlockControls&, const float* const*, float* const*,
                                   std::int32_t);
template void runSampleLoop<double>(EngineState&, const BlockControls&, const double* const*, double* const*,
                                    std::int32_t);
