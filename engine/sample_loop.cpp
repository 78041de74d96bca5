#include "engine/sample_loop.h"

#include "engine/dither.h"
#include "engine/input_guard.h"
#include "engine/noise.h"
#include "engine/spline.h"
#include "network/exact_arithmetic.h"
#include "network/tail_shaping.h"

#include <type_traits>

namespace {

constexpr double kClockThreshold = 1.0;
// The first stage hands the smoother minus half the interpolated tail; the second stage's 0.5
// gives back the interpolated value itself.
constexpr double kFirstStageFactor = -0.25;
constexpr double kSecondStageFactor = 0.5;

inline double interpolate(const double (&history)[3], double position)
{
    return splineSum(history[2], history[1], history[0], position);
}

}  // namespace

template <typename Sample>
void runSampleLoop(EngineState& s, const BlockControls& c, const Sample* const* inputs, Sample* const* outputs,
                   std::int32_t sampleFrames)
{
    for (std::int32_t i = 0; i < sampleFrames; ++i) {
        const double inL = guardInput(inputs[0][i], s.noiseStateL);
        const double inR = guardInput(inputs[1][i], s.noiseStateR);

        s.derezPhase = s.derezPhase + c.derezIncrement;
        s.inputAccumL = (inL * c.inputGain) * c.derezIncrement + s.inputAccumL;
        s.inputAccumR = (inR * c.inputGain) * c.derezIncrement + s.inputAccumR;
        if (s.derezPhase > kClockThreshold) {
            s.derezPhase = 0.0;  // any excess is dropped, not carried
            const NetworkOutputs out = networkStep(s.network, s.inputAccumL, s.inputAccumR, c.feedbackGain);
            shapeTail(out, c.widthBlend, s.historyL, s.historyR, s.inputAccumL, s.inputAccumR);
        }

        const double derezPosition = s.derezPhase * c.derezSpan;
        const double tailL = interpolate(s.historyL, derezPosition);
        const double tailR = interpolate(s.historyR, derezPosition);
        s.filterPhase = s.filterPhase + c.filterIncrement;
        s.filterAccumL = (tailL * kFirstStageFactor) * c.filterIncrement + s.filterAccumL;
        s.filterAccumR = (tailR * kFirstStageFactor) * c.filterIncrement + s.filterAccumR;
        if (s.filterPhase > kClockThreshold) {
            pushHistory(s.filterHistoryL, s.filterAccumL);
            pushHistory(s.filterHistoryR, s.filterAccumR);
            s.filterAccumL = 0.0;
            s.filterAccumR = 0.0;
            s.filterPhase = 0.0;
        }

        const double filterPosition = s.filterPhase * c.filterSpan;
        const double smoothL = interpolate(s.filterHistoryL, filterPosition);
        const double smoothR = interpolate(s.filterHistoryR, filterPosition);
        const double outL = (smoothL * kSecondStageFactor) * c.wetGain + c.dryGain * inL;
        const double outR = (smoothR * kSecondStageFactor) * c.wetGain + c.dryGain * inR;

        if constexpr (std::is_same_v<Sample, float>) {
            outputs[0][i] = ditherToFloat(outL, s.noiseStateL);
            outputs[1][i] = ditherToFloat(outR, s.noiseStateR);
        } else {
            advanceNoise(s.noiseStateL);
            advanceNoise(s.noiseStateR);
            outputs[0][i] = outL;
            outputs[1][i] = outR;
        }
    }
}

template void runSampleLoop<float>(EngineState&, const BlockControls&, const float* const*, float* const*,
                                   std::int32_t);
template void runSampleLoop<double>(EngineState&, const BlockControls&, const double* const*, double* const*,
                                    std::int32_t);
