// A small timing harness built for shared, noisy machines: every contender is measured once per
// round, the rounds run one after another, and the order inside a round rotates. Two contenders
// are therefore always timed moments apart, and a ratio is taken round by round (a paired
// comparison) before the median over all rounds is reported. Slow drifts of the machine (another
// job starting, the clock speed changing) hit both sides of a ratio alike and mostly cancel.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mistvale::bench {

// Times are reported per this many frames, whatever a contender processes per call.
constexpr int kStandardFrames = 512;

struct Contender {
    std::string id;                       // short, for the command line
    std::string name;                     // for the table
    std::function<void()> processBlock;   // one host block, input and output buffers its own
    std::function<double()> outputRms;    // of the last block processed: shows it really ran
    std::vector<double> nsPerBlock;       // one entry per round, per kStandardFrames frames
    int framesPerCall = kStandardFrames;  // what one processBlock processes
    int instances = 1;                    // the states one call takes in turn
};

struct RunShape {
    int rounds = 61;
    int blocksPerSample = 94;   // timed standard blocks per contender per round
    int warmupBlocks = 188;     // untimed standard blocks, per contender, before the first round
    int roundWarmupBlocks = 1;  // untimed standard blocks per instance before each round's timed ones
};

// Runs every contender `warmupBlocks` untimed blocks, then `rounds` rounds. In each round each
// contender first processes `roundWarmupBlocks` untimed blocks per instance (its states back in
// the caches after the others ran), then `blocksPerSample` timed blocks.
void runInterleaved(std::vector<Contender>& contenders, const RunShape& shape);

struct Quartiles {
    double lower;
    double median;
    double upper;
};

Quartiles quartilesOf(std::vector<double> values);

// numerator / denominator, round by round.
std::vector<double> pairedRatios(const Contender& numerator, const Contender& denominator);

}  // namespace mistvale::bench
