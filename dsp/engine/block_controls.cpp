#include "dsp/engine/block_controls.h"

#include "dsp/network/exact_arithmetic.h"

#include <cmath>

namespace mistvale::dsp {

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

// fmax(q, kSlowestRatio) and fmin(r, kFastestRatio) as the comparisons they are: the bounds are
// neither NaN nor zero, so a NaN q gives the bound, as fmax returns its other operand, and no
// signed zero can tell the forms apart. The C library's calls, which the compiler does not
// inline without fast-math, cost a small block more than the rest of its controls.
constexpr double slowestMax(double q)
{
    return q > kSlowestRatio ? q : kSlowestRatio;
}

constexpr double unitMin(double r)
{
    return r < kFastestRatio ? r : kFastestRatio;
}

static_assert(slowestMax(__builtin_nan("")) == kSlowestRatio && slowestMax(0.5) == 0.5 &&
                  slowestMax(0.0) == kSlowestRatio && unitMin(2.0) == kFastestRatio && unitMin(0.5) == 0.5,
              "the clamps of fmax and fmin");

}  // namespace

ClockControls deriveClock(float amount, double overallScale)
{
    const double a = amount;
    // fmax first: a 0/0 NaN becomes the slowest clock.
    const double ratio = unitMin(slowestMax((a * a) / overallScale));
    // A clock of one step (every second frame: the defaults up to 48 kHz) is known from the ratio:
    // above 0.5 the quotient 1 / ratio lies below 2 - 2^-52 even after rounding (the smallest
    // ratio above 0.5 is 0.5 + 2^-53), so it truncates to 1, and at 0.5 or below it is 2 or more.
    // Its increment 1 / 1 and span 1 - (1 / 2) x 1 are then the exact values they are. The three
    // divisions left out lie on the way to a block's first frame, which a small block feels.
    if (ratio > 0.5) return {1, 1.0, 0.5};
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

}  // namespace mistvale::dsp
