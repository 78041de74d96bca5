#include "dsp/engine/block_controls.h"

#include "dsp/network/exact_arithmetic.h"

#include <cmath>

namespace {
constexpr double kInverse44100 = 2.2675736961451248e-05;  // multiplied, never divided by 44100
constexpr double kFeedbackScale = 0.03125;
constexpr double kSlowestRatio = 0.0001;  // 10000 steps
constexpr double kFastestRatio = 1.0;     // one step

// "Replace" alone sets the gain of the recirculating network: held to [0, 1] (a NaN to 0), so
// that no value a host writes can push the loop gain past 1/16 and fill the lines with
// infinities for good. Within [0, 1] this is the identity. The other four parameters only set
// per-block mixes and clocks, recover by themselves, and are taken as they are.
double heldReplace(float replace)
{
    return static_cast<double>(clampToUnit(replace));
}

}  // namespace

ClockControls deriveClock(float amount, double overallScale)
{
    const double a = amount;
    // fmax first: a 0/0 NaN becomes the slowest clock.
    const double ratio = std::fmin(std::fmax((a * a) / overallScale, kSlowestRatio), kFastestRatio);
    const auto steps = static_cast<std::int32_t>(1.0 / ratio);
    const double increment = 1.0 / static_cast<double>(steps);
    const double span = 1.0 - (steps / (steps + 1.0)) * increment;
    return {steps, increment, span};
}

BlockControls deriveBlockControls(const ParameterValues& p, float sampleRate)
{
    const double overallScale = static_cast<double>(sampleRate) * kInverse44100;

    const double keep = 1.0 - heldReplace(p[ParameterId::replace]);
    const double regen = 1.0 - keep * keep;
    const ClockControls derez = deriveClock(p[ParameterId::derez], overallScale);
    const ClockControls filter = deriveClock(p[ParameterId::filter], overallScale);
    const double wetGain = p[ParameterId::dryWet];

    BlockControls c;
    c.inputGain = 1.0 - regen;
    c.feedbackGain = regen * kFeedbackScale + kFeedbackScale;
    c.derezIncrement = derez.increment;
    c.derezSpan = derez.span;
    c.filterIncrement = filter.increment;
    c.filterSpan = filter.span;
    const double wider = p[ParameterId::wider];
    c.widthBlend = wider + wider;
    c.wetGain = wetGain;
    c.dryGain = 1.0 - wetGain;
    return c;
}

int framesPerFiring(double increment)
{
    double phase = 0.0;
    int frames = 0;
    do {
        phase = phase + increment;
        ++frames;
    } while (!(phase > 1.0) && frames <= 10001);  // 10,001 at most, for the slowest clock
    return frames;
}
