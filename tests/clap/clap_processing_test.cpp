// What CLAP adds to the processing cases of the suite over every format, compared bit for bit
// with the VST 2.4 plug-in on the same noise seeds: events out of order, the status and constant
// mask of every call, the reset that clears the tail, and changes flushed while inactive.
#include "dsp/chosen_values.h"
#include "tests/clap/clap_plugin_under_test.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace mistvale::tests {

namespace {

template <typename Sample>
std::unique_ptr<ClapInstance> clapWith(unsigned seed, ClapHost& host, double rate, const ParameterValues& values,
                                       std::uint32_t maxFrames = 4096)
{
    mistvaleClap();
    reseedRuntime(seed);
    auto instance = newClapInstance(host);
    flushValues(*instance, values);
    EXPECT_TRUE(instance->start(rate, maxFrames));
    return instance;
}

template <typename Sample>
class ClapProcessing : public ::testing::Test {
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ClapProcessing, SampleTypes);

}  // namespace

// An event earlier than the one before it takes that one's time; one past the block, its end.
// The list is never sorted.
TYPED_TEST(ClapProcessing, EventsOutOfOrderOrPastTheBlockAreClampedNotSorted)
{
    using Sample = TypeParam;
    const Stereo<Sample> in = noise<Sample>(2048, 24);
    ClapHost host;
    auto clap = clapWith<Sample>(34, host, 44100, kDefaultParameterValues);
    Stereo<Sample> out(in.frames());
    for (std::size_t block = 0; block < 2; ++block) {
        ClapEventList events;
        events.addParamValue(300, 1, 0.4);
        events.addParamValue(100, 1, 0.7);   // before 300: applies at 300, after 0.4
        events.addParamValue(90, 0, 0.85);   // likewise at 300
        events.addParamValue(5000, 2, 0.3);  // past the block: at its end
        events.addParamValue(20, 3, 0.5);    // after one at the end: at the end too
        const std::size_t at = block * 1024;
        Sample* inputs[] = {const_cast<Sample*>(in.left.data() + at), const_cast<Sample*>(in.right.data() + at)};
        Sample* outputs[] = {out.left.data() + at, out.right.data() + at};
        ASSERT_EQ(clap->template process<Sample>(inputs, outputs, 1024, events.list()), CLAP_PROCESS_CONTINUE);
    }
    const std::vector<TimedChange> asApplied = {
        {300, 1, 0.4},  {300, 1, 0.7},  {300, 0, 0.85},  {1024, 2, 0.3}, {1024, 3, 0.5},
        {1324, 1, 0.4}, {1324, 1, 0.7}, {1324, 0, 0.85}, {2048, 2, 0.3}, {2048, 3, 0.5},
    };
    EXPECT_TRUE(sameBits(out, runVst(34, 44100, kDefaultParameterValues, in, {1024}, asApplied)));
}

TEST(ClapProcessingCalls, ContinueAlwaysAndTheConstantMaskCleared)
{
    ClapHost host;
    auto clap = clapWith<float>(37, host, 44100, kDefaultParameterValues);
    std::vector<float> l(256), r(256);
    float* io[] = {l.data(), r.data()};
    for (int block = 0; block < 200; ++block) {  // the tail ends long before the noise does
        std::uint64_t mask = 1;
        ASSERT_EQ(clap->process<float>(io, io, 256, nullptr, &mask), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(mask, 0u);
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
    }
}

// Deactivate and activate keep the tail, as the VST's suspend and resume; reset clears it.
TEST(ClapProcessingCalls, DeactivateKeepsTheTailResetClearsIt)
{
    const Stereo<double> first = noise<double>(4096, 26), silence(16384);
    const ParameterValues p = withValues({{ParameterId::replace, 0.8f},
                                          {ParameterId::derez, 0.5f},
                                          {ParameterId::filter, 0.6f},
                                          {ParameterId::wider, 0.2f}});
    Stereo<double> whole = first;
    append(whole, silence);
    const Stereo<double> vst = runVst(38, 48000, p, whole, {4096});

    ClapHost host;
    auto kept = clapWith<double>(38, host, 48000, p);
    Stereo<double> out = runClap(*kept, first, {4096});
    kept->stopProcessing();
    kept->deactivate();
    ASSERT_TRUE(kept->start(48000, 256));
    append(out, runClap(*kept, silence, {256}));
    EXPECT_TRUE(sameBits(out, vst));
    EXPECT_GT(energy(out, 4096), 1e-3);

    auto cleared = clapWith<double>(38, host, 48000, p);
    runClap(*cleared, first, {4096});
    cleared->reset();
    EXPECT_LT(energy(runClap(*cleared, silence, {256})), 1e-6);  // only the input guard's noise
}

// Changes sent while no audio runs, through flush on the main thread, reach the next block.
TEST(ClapProcessingCalls, FlushOutsideProcessingAppliesChanges)
{
    const ParameterValues p = withValues({{ParameterId::replace, 0.3f},
                                          {ParameterId::derez, 0.8f},
                                          {ParameterId::filter, 0.9f},
                                          {ParameterId::wider, 0.4f},
                                          {ParameterId::dryWet, 0.7f}});
    const Stereo<float> in = noise<float>(3000, 27);
    ClapHost host;
    auto clap = clapWith<float>(40, host, 44100, kDefaultParameterValues);
    Stereo<float> out = runClap(*clap, slice(in, 0, 1000));
    clap->stopProcessing();
    clap->deactivate();
    flushValues(*clap, p);
    ASSERT_TRUE(clap->start(44100));
    append(out, runClap(*clap, slice(in, 1000, 3000)));
    std::vector<TimedChange> changes;
    for (clap_id id = 0; id < 5; ++id) changes.push_back({1000, id, p[id]});
    EXPECT_TRUE(sameBits(out, runVst(40, 44100, kDefaultParameterValues, in, {512}, changes)));
}

}  // namespace mistvale::tests
