// The tail from the network's structure. A circulation takes the content through the four stages
// of a grid and back through its feedback vector: the stages raise the level by 16 and the
// feedback gain g takes it back down, so each circulation changes it by the loop gain 16 g (the
// cross-coupled pair passes two grids per circulation, so (16 g)^2 over twice the length: the
// same rate). Each stage spreads the content evenly over its four lines, so a circulation lasts
// on average the mean line delay of every stage plus the step the feedback waits: 2103 network
// steps. 96 dB then take (96 / the loss per circulation) circulations.
//
// Measured against the engine (tests/common/tail_length_test.cpp, thousands of settings
// at four rates) three things lengthen that figure, each covered here:
// - the modes that run through the longer lines decay more slowly and hold up the later tail:
//   up to 11 % longer than the mean length gives, most with the self-closed grids in the mix;
// - the response first builds up over the early circulations, its peak up to about two
//   longest passes after the impulse;
// - a "Filter" clock slower than the network's averages the output over several network steps:
//   that lowers the sparse early peak more than the dense tail after it (by up to 20 log10 of the
//   ratio of the two periods, never more than 22 dB measured), and the smoother's three points
//   delay the tail by up to two of its periods; the network's interpolation adds two of its own.
// Where the figure is not finite or does not fit, the tail is endless.
#include "formats/common/tail_length.h"

#include "dsp/engine/block_controls.h"
#include "dsp/network/delay_grid.h"

#include <algorithm>
#include <cmath>

namespace mistvale::formats {

using dsp::BlockControls;
using dsp::deriveBlockControls;
using dsp::framesPerFiring;
using dsp::kLineCount;
using dsp::lineLength;

namespace {

constexpr int lineDelay(int line)
{
    return lineLength[line] - 1;
}

// The mean circulation: the sum of all sixteen delays over four (each stage's mean), plus the
// step the feedback vector waits before it re-enters.
constexpr double meanCirculationSteps()
{
    int sum = 0;
    for (int line = 0; line < kLineCount; ++line) sum += lineDelay(line);
    return sum / 4.0 + 1.0;
}

// The longest pass: the longest line of every row (row traversal) or of every column.
constexpr int longestPassSteps()
{
    int rows = 0, columns = 0;
    for (int k = 0; k < 4; ++k) {
        int row = 0, column = 0;
        for (int j = 0; j < 4; ++j) {
            row = std::max(row, lineDelay(4 * k + j));
            column = std::max(column, lineDelay(4 * j + k));
        }
        rows += row;
        columns += column;
    }
    return std::max(rows, columns) + 1;
}

constexpr double kMeanCirculation = meanCirculationSteps();  // 2103
constexpr double kBuildUpSteps = 2.0 * longestPassSteps();   // 2 x 4794
constexpr double kSlowModeMargin = 1.12;
constexpr double kDecayDecibels = 96.0;
constexpr double kLargestSmoothingDecibels = 24.0;

}  // namespace

std::uint64_t tailLengthFrames(const ParameterValues& values, float sampleRate)
{
    const BlockControls c = deriveBlockControls(values, sampleRate);
    if (c.wetGain == 0.0) return 0;
    if (std::isnan(c.wetGain)) return kEndlessTail;

    const double lossPerCirculation = -20.0 * std::log10(16.0 * c.feedbackGain);  // dB
    if (!(lossPerCirculation > 0.0)) return kEndlessTail;                         // a loop gain of 1
    const double networkPeriod = framesPerFiring(c.derezIncrement);
    const double filterPeriod = framesPerFiring(c.filterIncrement);
    const double smoothing = std::max(1.0, filterPeriod / networkPeriod);
    const double decibels = kDecayDecibels + std::min(20.0 * std::log10(smoothing), kLargestSmoothingDecibels);

    const double steps = kBuildUpSteps + kSlowModeMargin * kMeanCirculation * (decibels / lossPerCirculation);
    const double frames = std::ceil(networkPeriod * steps + 2.0 * (networkPeriod + filterPeriod));
    if (!(frames < 0x1p64)) return kEndlessTail;
    return static_cast<std::uint64_t>(frames);
}

}  // namespace mistvale::formats
