// The network on its own: routing, timing and the decay set by the feedback gain.
#include "dsp/network/reverb_network.h"
#include "tests/support/grid_cells.h"
#include "tests/support/seeded_random.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace mistvale::tests {

namespace {

// The four outputs by name, out of their lanes.
struct Outputs {
    double rowOutL, rowOutR, colOutL, colOutR;
};

Outputs stepOnce(ReverbNetwork& network, double inL, double inR, double g)
{
    const NetworkOutputs o = networkStep(network, simd::pairOf(inL, inR), g);
    return {simd::leftLane(o.row), simd::rightLane(o.row), simd::leftLane(o.column), simd::rightLane(o.column)};
}

std::unique_ptr<ReverbNetwork> clearedNetwork()
{
    auto network = std::make_unique<ReverbNetwork>();
    network->clear();
    return network;
}

// Step 1 takes the impulse, every later step silence; returns the outputs of steps 1 to `steps`.
std::vector<Outputs> impulseResponse(double inL, double inR, double g, int steps)
{
    auto network = clearedNetwork();
    std::vector<Outputs> outputs;
    for (int step = 1; step <= steps; ++step) {
        outputs.push_back(step == 1 ? stepOnce(*network, inL, inR, g) : stepOnce(*network, 0.0, 0.0, g));
    }
    return outputs;
}

int firstNonZero(const std::vector<Outputs>& outputs, double Outputs::*output)
{
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].*output != 0.0) return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace

TEST(NetworkStep, FirstStepOutputsSilenceAndLoadsTheInputLines)
{
    auto network = clearedNetwork();
    const Outputs out = stepOnce(*network, 0.75, -0.25, 0.0546875);
    EXPECT_EQ(out.rowOutL, 0.0);
    EXPECT_EQ(out.rowOutR, 0.0);
    EXPECT_EQ(out.colOutL, 0.0);
    EXPECT_EQ(out.colOutR, 0.0);
    // Written at position 1, before the cursors moved on to 2; lane 0 is the left-fed grid.
    auto at = [&](Line::Letter line) { return cellAt(*network, cellOffset(lineStart[line] + 1)); };
    for (Line::Letter line : {Line::A, Line::B, Line::C, Line::D}) {
        EXPECT_EQ(at(line).row[0], 0.75);
        EXPECT_EQ(at(line).row[1], -0.25);
    }
    for (Line::Letter line : {Line::D, Line::H, Line::L, Line::P}) {
        EXPECT_EQ(at(line).column[0], 0.75);
        EXPECT_EQ(at(line).column[1], -0.25);
    }
}

TEST(NetworkStep, ImpulseTimingsShowTheRouting)
{
    const double x = 0.8, g = 0.0546875;
    using Output = double Outputs::*;
    // Which impulse, which output, the step it first answers on (0: never) and with what value.
    // A left impulse crosses to colOutR on the same step as rowFeedbackL is written (103); a right
    // one reaches rowOutL a step later (104), through colFeedbackR of the previous step.
    const struct {
        bool left;
        Output output;
        int firstStep;
        double value;
    } cases[] = {
        {true, &Outputs::colOutL, 50, -x / 8},       {true, &Outputs::rowOutL, 54, -x / 8},
        {true, &Outputs::colOutR, 103, -g * x / 8},  {true, &Outputs::rowOutR, 0, 0.0},
        {false, &Outputs::colOutR, 50, -x / 8},      {false, &Outputs::rowOutR, 54, -x / 8},
        {false, &Outputs::rowOutL, 104, -g * x / 8}, {false, &Outputs::colOutL, 0, 0.0},
    };
    const auto left = impulseResponse(x, 0.0, g, 600);
    const auto right = impulseResponse(0.0, x, g, 600);
    for (const auto& c : cases) {
        const auto& response = c.left ? left : right;
        const int first = firstNonZero(response, c.output);
        EXPECT_EQ(first, c.firstStep) << (c.left ? "left" : "right") << " impulse";
        if (first > 0) {
            EXPECT_EQ(response[first - 1].*c.output, c.value);
        }
    }
}

TEST(NetworkStep, SelfClosedGridsHearOnlyTheirOwnChannel)
{
    auto network = clearedNetwork();
    SeededRandom random(12345);
    auto next = [&] { return 0.5 * random.uniform(); };
    for (int step = 0; step < 5000; ++step) {
        const Outputs out = stepOnce(*network, next(), 0.0, 0.0625);
        ASSERT_EQ(out.rowOutR, 0.0) << step;
    }
    network = clearedNetwork();
    for (int step = 0; step < 5000; ++step) {
        const Outputs out = stepOnce(*network, 0.0, next(), 0.03125);
        ASSERT_EQ(out.colOutL, 0.0) << step;
    }
}

TEST(NetworkStep, FeedbackGainSetsTheDecay)
{
    constexpr int kWindow = 10000, kWindows = 10;
    auto windowEnergies = [&](double g) {
        auto network = clearedNetwork();
        std::vector<double> energies(kWindows, 0.0);
        for (int step = 0; step < kWindow * kWindows; ++step) {
            const Outputs o = stepOnce(*network, step == 0 ? 1.0 : 0.0, step == 0 ? -0.5 : 0.0, g);
            energies[step / kWindow] +=
                o.rowOutL * o.rowOutL + o.rowOutR * o.rowOutR + o.colOutL * o.colOutL + o.colOutR * o.colOutR;
        }
        return energies;
    };
    const auto sustained = windowEnergies(1.0 / 16);
    for (int w = 1; w < kWindows; ++w) EXPECT_NEAR(sustained[w] / sustained[1], 1.0, 0.05) << "window " << w;
    const auto decaying = windowEnergies(1.0 / 32);
    for (int w = 1; w < kWindows; ++w) EXPECT_GT(decaying[w - 1] / decaying[w], 50.0) << "window " << w;
}

}  // namespace mistvale::tests
