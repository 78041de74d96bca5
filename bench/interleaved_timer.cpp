/*
 * Times contenders in interleaved rounds and reduces the samples to quartiles and ratios.
 * runInterleaved stores one normalised time per contender and round, pairedRatios matches two
 * contenders by round index, and quartilesOf sums up either kind of list.
 */
#include "bench/interleaved_timer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>

namespace mistvale::bench {

void runInterleaved(std::vector<Contender>& contenders, const RunShape& shape)
{
    using Clock = std::chrono::steady_clock;
    // Turns standard blocks into calls, rounded down but at least one: 94 blocks at 4096 frames a
    // call give 11, and 0 warm-up blocks still give one call.
    auto calls = [](const Contender& c, int standardBlocks) {
        return std::max(1, standardBlocks * kStandardFrames / std::max(1, c.framesPerCall));
    };
    for (Contender& c : contenders) {
        for (int b = 0, n = calls(c, shape.warmupBlocks); b < n; ++b) c.processBlock();
        c.nsPerBlock.clear();
        c.nsPerBlock.reserve(static_cast<std::size_t>(shape.rounds));
    }
    const std::size_t count = contenders.size();
    for (int round = 0; round < shape.rounds; ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            // With three contenders, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
            Contender& c = contenders[(k + static_cast<std::size_t>(round)) % count];
            for (int w = 0, n = calls(c, shape.roundWarmupBlocks * c.instances); w < n; ++w) c.processBlock();
            const int n = calls(c, shape.blocksPerSample);
            const auto start = Clock::now();
            for (int b = 0; b < n; ++b) c.processBlock();
            const auto stop = Clock::now();
            const double ns = std::chrono::duration<double, std::nano>(stop - start).count();
            // Divides by the calls really made, so the rounding in calls() does not skew it: 11
            // calls of 4096 frames in 88000 ns are 8000 ns a call, or 1000 ns per 512 frames.
            c.nsPerBlock.push_back(ns / n * kStandardFrames / c.framesPerCall);
        }
    }
}

namespace {
// Linear interpolation between order statistics, on a sorted, non-empty vector.
double quantile(const std::vector<double>& sorted, double q)
{
    // For 10, 20, 30, 40 and q = 0.25 the position is 0.75, which gives 17.5.
    const double position = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double weight = position - static_cast<double>(below);
    return sorted[below] * (1.0 - weight) + sorted[above] * weight;
}
}  // namespace

// Sorts its own copy, so the caller's samples stay in round order, which pairedRatios relies on.
Quartiles quartilesOf(std::vector<double> values)
{
    if (values.empty()) return {NAN, NAN, NAN};
    std::sort(values.begin(), values.end());
    return {quantile(values, 0.25), quantile(values, 0.5), quantile(values, 0.75)};
}

std::vector<double> pairedRatios(const Contender& numerator, const Contender& denominator)
{
    std::vector<double> ratios;
    const std::size_t rounds = std::min(numerator.nsPerBlock.size(), denominator.nsPerBlock.size());
    for (std::size_t r = 0; r < rounds; ++r) ratios.push_back(numerator.nsPerBlock[r] / denominator.nsPerBlock[r]);
    return ratios;
}

}  // namespace mistvale::bench
