// The constants of one processing call, derived once from the five parameters and the host's
// sample rate before the first frame. A parameter change therefore lands at a block boundary,
// as a step: nothing is ramped within a block.
#pragma once

#include "dsp/network/exact_arithmetic.h"
#include "dsp/parameters.h"

#include <cstdint>

namespace mistvale::dsp {

struct BlockControls {
    double inputGain;       // weight of each input sample in the accumulators
    double feedbackGain;    // 1/32 ("Replace" 0) to 1/16 ("Replace" 1)
    double derezIncrement;  // network clock increment, also an input weight
    double derezSpan;       // scales the network clock into the first interpolation
    double filterIncrement;
    double filterSpan;
    double widthBlend;  // "Wider" mapped to 0 to 2
    double wetGain;
    double dryGain;
};

// A reduced-rate clock: it fires every `steps` or `steps` + 1 frames.
struct ClockControls {
    std::int32_t steps;  // 1 to 10000
    double increment;
    double span;
};

// Inline and always inlined, so that a processing call derives them inside its path's unit, in
// registers, with no call and no record between the two (each unit compiles them for its own
// processor: the same IEEE operations on every path).
#define MISTVALE_CONTROLS_INLINE __attribute__((always_inline)) inline

namespace block_controls_detail {

constexpr double kInverse44100 = 2.2675736961451248e-05;  // multiplied, never divided by 44100
constexpr double kFeedbackScale = 0.03125;
constexpr double kSlowestRatio = 0.0001;  // 10000 steps
constexpr double kFastestRatio = 1.0;     // one step

// "Replace" alone sets the gain of the recirculating network: held to [0, 1] (a NaN to 0), so
// that no value a host writes can push the loop gain past 1/16 and fill the lines with
// infinities for good. Within [0, 1] this is the identity. The other four parameters only set
// per-block mixes and clocks, recover by themselves, and are taken as they are.
inline double heldReplace(float replace)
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

}  // namespace block_controls_detail

// The amount squared over the rate scale gives roughly the same clock in hertz at any rate.
MISTVALE_CONTROLS_INLINE ClockControls deriveClock(float amount, double overallScale)
{
    using namespace block_controls_detail;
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

MISTVALE_CONTROLS_INLINE BlockControls deriveBlockControls(const ParameterValues& p, float sampleRate)
{
    using namespace block_controls_detail;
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

// Frames from one firing of a clock of this increment to the next, as the sample loop steps it:
// the phase restarts from 0 and fires once the sum of increments passes 1, so this is `steps` or
// `steps` + 1 depending on how the sum rounds.
int framesPerFiring(double increment);

}  // namespace mistvale::dsp
