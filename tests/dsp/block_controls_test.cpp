/*
 * Pins the numbers that one block's settings and sample rate turn into. The first test checks
 * whole sets of controls from deriveBlockControls, and takes the step counts from deriveClock; the
 * second drives deriveClock alone through rates, out-of-range amounts and a NaN. Comparisons are
 * exact, so a reordered calculation that changes the last bit fails here.
 */
#include "dsp/engine/block_controls.h"

#include "dsp/chosen_values.h"

#include <gtest/gtest.h>
#include <limits>

namespace mistvale::tests {

using namespace dsp;

TEST(BlockControls, TellingValues)
{
    const struct {
        float rate;
        ParameterValues p;
        // In these rows feedbackGain is 0.0625 - 0.03125 * inputGain: an input gain of 0.25 goes
        // with 0.0546875.
        double inputGain, feedbackGain;
        int derezSteps;
        // The span is steps / (steps + 1): 4 steps give an increment of 0.25 and a span of 0.8.
        double derezIncrement, derezSpan;
        int filterSteps;
        double filterIncrement, filterSpan, widthBlend, wetGain, dryGain;
    } rows[] = {
        // clang-format off
        {44100, kDefaultParameterValues, 0.25, 0.0546875, 1, 1.0, 0.5, 1, 1.0, 0.5, 0.0, 1.0, 0.0},
        {48000, kDefaultParameterValues, 0.25, 0.0546875, 1, 1.0, 0.5, 1, 1.0, 0.5, 0.0, 1.0, 0.0},
        {96000, kDefaultParameterValues, 0.25, 0.0546875, 2, 0.5, 0.6666666666666667, 2, 0.5, 0.6666666666666667, 0.0, 1.0, 0.0},
        {44100, withValues({{ParameterId::replace, 0.0f}, {ParameterId::derez, 0.5f}, {ParameterId::filter, 0.25f},
                            {ParameterId::wider, 0.5f}, {ParameterId::dryWet, 0.5f}}),
         1.0, 0.03125, 4, 0.25, 0.8, 16, 0.0625, 0.9411764705882353, 1.0, 0.5, 0.5},
        {44100, withValues({{ParameterId::replace, 1.0f}, {ParameterId::derez, 0.0f}, {ParameterId::filter, 0.0f},
                            {ParameterId::wider, 1.0f}, {ParameterId::dryWet, 0.0f}}),
         0.0, 0.0625, 10000, 0.0001, 0.9999000099990001, 10000, 0.0001, 0.9999000099990001, 2.0, 0.0, 1.0},
        {22050, kDefaultParameterValues, 0.25, 0.0546875, 1, 1.0, 0.5, 1, 1.0, 0.5, 0.0, 1.0, 0.0},
        // clang-format on
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate);
        const BlockControls c = deriveBlockControls(r.p, r.rate);
        EXPECT_EQ(c.inputGain, r.inputGain);
        EXPECT_EQ(c.feedbackGain, r.feedbackGain);
        EXPECT_EQ(c.derezIncrement, r.derezIncrement);
        EXPECT_EQ(c.derezSpan, r.derezSpan);
        EXPECT_EQ(c.filterIncrement, r.filterIncrement);
        EXPECT_EQ(c.filterSpan, r.filterSpan);
        EXPECT_EQ(c.widthBlend, r.widthBlend);
        EXPECT_EQ(c.wetGain, r.wetGain);
        EXPECT_EQ(c.dryGain, r.dryGain);
        // The rate relative to 44100 Hz, which is what deriveClock takes in place of the rate
        // itself.
        const double scale = r.rate * 2.2675736961451248e-05;
        EXPECT_EQ(deriveClock(r.p[ParameterId::derez], scale).steps, r.derezSteps);
        EXPECT_EQ(deriveClock(r.p[ParameterId::filter], scale).steps, r.filterSteps);
    }
}

TEST(BlockControls, ClockStepsAcrossRatesAndEdges)
{
    const struct {
        float amount;
        float rate;
        int steps;
    } cases[] = {
        // clang-format off
        {1.0f, 44100, 1},    {1.0f, 48000, 1},   {1.0f, 96000, 2},   {1.0f, 176400, 4}, {1.0f, 192000, 4},
        {0.1f, 44100, 99},   {0.0f, 44100, 10000}, {0.0f, 192000, 10000}, {0.0f, 8000, 10000},
        {0.5f, 0.0f, 1},     {0.0f, 0.0f, 10000}, {0.25f, 44100, 16}, {2.0f, 44100, 1},
        {std::numeric_limits<float>::quiet_NaN(), 44100, 10000},
        // clang-format on
    };
    // The counts fit scale / amount², cut to a whole number and held to 1 to 10000. At 44100 Hz an
    // amount of 0.25 gives 16, while 0.1f is slightly above 0.1, so the quotient falls just short
    // of 100 and gives 99. A zero or NaN amount gives the upper limit, even at rate 0.
    for (const auto& c : cases) {
        const ClockControls clock = deriveClock(c.amount, c.rate * 2.2675736961451248e-05);
        EXPECT_EQ(clock.steps, c.steps) << c.amount << " at " << c.rate;
        // The increment follows the whole step count, not the uncut quotient: 99 steps mean
        // exactly 1.0 / 99.
        EXPECT_EQ(clock.increment, 1.0 / c.steps);
    }
}

}  // namespace mistvale::tests
