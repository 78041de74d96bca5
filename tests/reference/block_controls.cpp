#include "tests/reference/block_controls.h"

#include <cmath>
#include <cstdint>

namespace mistvale::reference {
namespace {

struct Clock {
    double increment;
    double span;
};

// "Derez" and "Filter" alike: the amount squared over the rate scale, held to [0.0001, 1] (fmax
// first, so a 0/0 NaN becomes 0.0001), its inverse truncated to whole steps.
Clock deriveClock(float amount, double overallScale)
{
    // A float squared is exact in double, so every library's pow gives it.
    const double ratio = std::fmin(std::fmax(std::pow(static_cast<double>(amount), 2.0) / overallScale, 0.0001), 1.0);
    const auto steps = static_cast<std::int32_t>(1.0 / ratio);
    const double increment = 1.0 / static_cast<double>(steps);
    const double span = 1.0 - (steps / (steps + 1.0)) * increment;
    return {increment, span};
}

}  // namespace

BlockControls deriveBlockControls(const ParameterValues& p, float sampleRate)
{
    const double overallScale = static_cast<double>(sampleRate) * 2.2675736961451248e-05;

    // The engine holds "Replace" to [0, 1], a NaN to 0, so that no value can push the network's
    // loop gain past 1/16.
    const double replace = std::fmin(std::fmax(static_cast<double>(p[ParameterId::replace]), 0.0), 1.0);
    // pow(1 - replace, 2): the square, rounded once. Stated as the product, because a library's
    // pow may miss the last place here (glibc's does for about one float in 260 of [0, 1], 32-bit
    // mingw-w64's for about one in 30000), and compilers turn pow(x, 2.0) into x * x only when
    // they optimise.
    const double keep = 1.0 - replace;
    const double squared = keep * keep;
    const double regen = 1.0 - squared;

    const Clock derez = deriveClock(p[ParameterId::derez], overallScale);
    const Clock filter = deriveClock(p[ParameterId::filter], overallScale);

    BlockControls c;
    c.inputGain = 1.0 - regen;
    c.feedbackGain = regen * 0.03125 + 0.03125;
    c.derezIncrement = derez.increment;
    c.derezSpan = derez.span;
    c.filterIncrement = filter.increment;
    c.filterSpan = filter.span;
    c.widthBlend = static_cast<double>(p[ParameterId::wider]) + static_cast<double>(p[ParameterId::wider]);
    c.wetGain = p[ParameterId::dryWet];
    c.dryGain = 1.0 - c.wetGain;
    return c;
}

}  // namespace mistvale::reference
