// The tail figure against impulse responses measured through the engine, over a grid of settings
// and rates whose tails last at most a minute.
#include "formats/common/tail_length.h"

#include "dsp/chosen_values.h"
#include "dsp/engine/input_guard.h"
#include "tests/support/engine_harness.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace mistvale::tests {

using namespace formats;

namespace {

constexpr double kDecay = 1.5848931924611134e-05;  // -96 dB as an amplitude ratio

// Where an impulse response last rises above its peak - 96 dB, counted in frames from the
// impulse: of the whole output, and of its reverberant part alone (the output less the dry
// input). After the impulse the input stays at the guard's floor, which passes unchanged:
// digital silence would be replaced by the guard's tiny positive values, whose steady response
// (about -125 to -140 dBFS) lies only 55 to 100 dB below the peak of a slow network's response.
struct MeasuredTail {
    std::int64_t whole;
    std::int64_t reverberant;
    bool ended;  // the reverberant part fell below its threshold before the end of the run
};

MeasuredTail measureTail(const ParameterValues& values, float rate, std::int64_t frames)
{
    constexpr std::int32_t kBlock = 4096;
    constexpr int kWindow = 16;  // frames per envelope point: the measure is rounded up to it
    const double dryGain = deriveBlockControls(values, rate).dryGain;
    auto engine = seededEngine(1, 2);
    Stereo<double> in(kBlock), out(kBlock);
    std::vector<float> whole, reverberant;  // the peak of each window
    whole.reserve(static_cast<std::size_t>(frames / kWindow + 1));
    reverberant.reserve(whole.capacity());
    for (std::int64_t at = 0; at < frames; at += kBlock) {
        std::fill(in.left.begin(), in.left.end(), kGuardFloor);
        std::fill(in.right.begin(), in.right.end(), kGuardFloor);
        if (at == 0) in.left[0] = in.right[0] = 1.0;
        const double* inputs[] = {in.left.data(), in.right.data()};
        double* outputs[] = {out.left.data(), out.right.data()};
        runSampleLoop<double>(*engine, values, rate, inputs, outputs, kBlock);
        for (int i = 0; i < kBlock; i += kWindow) {
            double peak = 0.0, wetPeak = 0.0;
            for (int k = i; k < i + kWindow; ++k) {
                peak = std::max({peak, std::fabs(out.left[k]), std::fabs(out.right[k])});
                wetPeak = std::max({wetPeak, std::fabs(out.left[k] - dryGain * in.left[k]),
                                    std::fabs(out.right[k] - dryGain * in.right[k])});
            }
            whole.push_back(static_cast<float>(peak));
            reverberant.push_back(static_cast<float>(wetPeak));
        }
    }
    const auto lastAbove = [](const std::vector<float>& envelope) {
        const float threshold = *std::max_element(envelope.begin(), envelope.end()) * static_cast<float>(kDecay);
        std::size_t last = envelope.size();
        while (last > 0 && !(envelope[last - 1] > threshold)) --last;
        return static_cast<std::int64_t>(last);
    };
    const std::int64_t wetEnd = lastAbove(reverberant);
    return {lastAbove(whole) * kWindow, wetEnd * kWindow, wetEnd < static_cast<std::int64_t>(reverberant.size())};
}

}  // namespace

TEST(TailLength, NeverShorterThanAMeasuredResponseNorMuchLonger)
{
    const std::vector<float> allRates{22050.0f, 44100.0f, 48000.0f, 96000.0f};
    // The longest tails at fewer rates, to keep the audio this takes to a few minutes.
    const struct {
        float replace, derez;
        std::vector<float> rates;
    } networks[] = {
        {0.0f, 1.0f, allRates},
        {0.35f, 1.0f, allRates},
        {0.6f, 1.0f, allRates},
        {0.75f, 1.0f, {44100.0f}},
        {0.0f, 0.45f, allRates},
        {0.35f, 0.45f, allRates},
        {0.2f, 0.25f, {22050.0f, 44100.0f}},
    };
    const float filters[] = {1.0f, 0.15f, 0.0f};
    const struct {
        float wider, dryWet;
    } mixes[] = {{0.0f, 1.0f}, {0.5f, 0.5f}};  // the cross-coupled pair alone; every grid, and the dry input
    double shortest = std::numeric_limits<double>::infinity(), longest = 0.0;  // figure / measured
    int measured = 0;
    for (const auto& network : networks) {
        for (float rate : network.rates) {
            for (float filter : filters) {
                for (const auto& mix : mixes) {
                    const ParameterValues values = withValues({{ParameterId::replace, network.replace},
                                                               {ParameterId::derez, network.derez},
                                                               {ParameterId::filter, filter},
                                                               {ParameterId::wider, mix.wider},
                                                               {ParameterId::dryWet, mix.dryWet}});
                    const std::uint64_t figure = tailLengthFrames(values, rate);
                    ASSERT_LE(figure, 60 * static_cast<std::uint64_t>(rate));
                    const auto frames = static_cast<std::int64_t>(figure);
                    SCOPED_TRACE(testing::Message()
                                 << rate << " Hz, " << values[0] << ", " << values[1] << ", " << values[2] << ", "
                                 << values[3] << ", " << values[4] << ": figure " << figure);
                    const MeasuredTail tail = measureTail(values, rate, frames + frames / 8 + 8192);
                    ASSERT_TRUE(tail.ended);
                    const double ratio = static_cast<double>(frames) / static_cast<double>(tail.reverberant);
                    EXPECT_GE(ratio, 0.97) << "measured " << tail.reverberant;
                    EXPECT_LE(ratio, 1.45) << "measured " << tail.reverberant;
                    EXPECT_GE(frames, tail.whole);  // a dry part only ends it sooner
                    shortest = std::min(shortest, ratio);
                    longest = std::max(longest, ratio);
                    ++measured;
                }
            }
        }
    }
    std::printf("%d responses: the figure is %.3f to %.3f times the measured tail\n", measured, shortest, longest);
}

TEST(TailLength, EndlessWhereTheNetworkKeepsItsContentOrTheFigureDoesNotFit)
{
    for (float rate : {22050.0f, 44100.0f, 96000.0f, 192000.0f}) {
        EXPECT_EQ(tailLengthFrames(withValues({{ParameterId::replace, 1.0f}}), rate), kEndlessTail);
        EXPECT_EQ(tailLengthFrames(withValues({{ParameterId::replace, 1.0f},
                                               {ParameterId::derez, 0.0f},
                                               {ParameterId::filter, 0.0f},
                                               {ParameterId::wider, 0.5f},
                                               {ParameterId::dryWet, 0.5f}}),
                                   rate),
                  kEndlessTail);
        EXPECT_EQ(tailLengthFrames(withValues({{ParameterId::replace, 2.0f}}), rate), kEndlessTail);  // held to 1
        EXPECT_EQ(tailLengthFrames(withValues({{ParameterId::replace, 0.99999994f}}), rate), kEndlessTail);  // too long
        const float nan = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(tailLengthFrames(withValues({{ParameterId::dryWet, nan}}), rate), kEndlessTail);
        // Just short of 1 the figure is long but finite.
        const std::uint64_t nearlyKept = tailLengthFrames(withValues({{ParameterId::replace, 0.999f}}), rate);
        EXPECT_NE(nearlyKept, kEndlessTail);
        EXPECT_GT(nearlyKept, 3600 * static_cast<std::uint64_t>(rate));  // more than an hour
    }
}

TEST(TailLength, HeldValuesAndTheDryPathAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // "Replace" is held to [0, 1] as the network holds it, a NaN as 0.
    EXPECT_EQ(tailLengthFrames({nan, 1.0f, 1.0f, 0.0f, 1.0f}, 44100.0f),
              tailLengthFrames(withValues({{ParameterId::replace, 0.0f}}), 44100.0f));
    EXPECT_EQ(tailLengthFrames(withValues({{ParameterId::replace, -3.0f}}), 44100.0f),
              tailLengthFrames(withValues({{ParameterId::replace, 0.0f}}), 44100.0f));
    // The default settings ring for a few seconds, longer at a slower network.
    const std::uint64_t defaults = tailLengthFrames(kDefaultParameterValues, 44100.0f);
    EXPECT_GT(defaults, 4 * 44100u);
    EXPECT_LT(defaults, 12 * 44100u);
    EXPECT_GT(tailLengthFrames(withValues({{ParameterId::derez, 0.5f}}), 44100.0f), defaults);

    // "Dry/Wet" 0: the output is the (audible) input itself, so nothing rings on.
    const ParameterValues dry = withValues({{ParameterId::replace, 0.7f},
                                            {ParameterId::derez, 0.3f},
                                            {ParameterId::filter, 0.0f},
                                            {ParameterId::wider, 0.5f},
                                            {ParameterId::dryWet, 0.0f}});
    EXPECT_EQ(tailLengthFrames(dry, 44100.0f), 0u);
    auto engine = seededEngine(5, 6);
    const Stereo<double> in = noise<double>(20000);
    EXPECT_EQ(processBlock(*engine, dry, 44100.0f, in), in);
}

}  // namespace mistvale::tests
