// Audio through the built mistvale.clap, compared bit for bit with the VST 2.4 plug-in on the same
// noise seeds: both paths, any block split, parameter changes at their frames, the host bypass
// with its fades, and the lifecycle calls that keep or clear the tail.
#include "tests/clap/clap_plugin_under_test.h"
#include "tests/support/block_splits.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr clap_id kBypass = 100;

// Noise, then silence in which the tail rings and the input guard draws on the noise states.
template <typename Sample>
Stereo<Sample> noiseThenSilence(std::size_t noiseFrames, std::size_t silentFrames, std::uint32_t seed)
{
    Stereo<Sample> s = noise<Sample>(noiseFrames, seed);
    append(s, Stereo<Sample>(silentFrames));
    return s;
}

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
double energy(const Stereo<Sample>& s, std::size_t from = 0)
{
    double e = 0;
    for (std::size_t i = from; i < s.frames(); ++i)
        e += double(s.left[i]) * s.left[i] + double(s.right[i]) * s.right[i];
    return e;
}

template <typename Sample>
bool sameBitsFrom(const Stereo<Sample>& a, const Stereo<Sample>& b, std::size_t from)
{
    return sameBits(slice(a, from, a.frames()), slice(b, from, b.frames()));
}

template <typename Sample>
class ClapProcessing : public ::testing::Test {
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ClapProcessing, SampleTypes);

}  // namespace

TYPED_TEST(ClapProcessing, RendersEqualTheVstBitForBit)
{
    using Sample = TypeParam;
    const ParameterValues settings[] = {
        kDefaultParameterValues, {0.9f, 0.4f, 0.7f, 0.3f, 0.6f}, {0.2f, 0.1f, 1.0f, 1.0f, 0.8f}};
    const Stereo<Sample> in = noiseThenSilence<Sample>(3000, 9000, 21);
    for (const ParameterValues& p : settings) {
        for (double rate : {44100.0, 48000.0, 96000.0}) {
            SCOPED_TRACE("rate " + std::to_string(rate) + ", replace " + std::to_string(p[ParameterId::replace]));
            ClapHost host;
            auto clap = clapWith<Sample>(31, host, rate, p);
            const Stereo<Sample> out = runClap(*clap, in);
            EXPECT_TRUE(sameBits(out, runVst(31, static_cast<float>(rate), p, in)));
            EXPECT_GT(energy(out, 3000), 1e-6);  // the tail, not only the dry signal
        }
    }
}

TYPED_TEST(ClapProcessing, AnyBlockSplitGivesTheSameOutput)
{
    using Sample = TypeParam;
    const ParameterValues p{0.7f, 0.6f, 0.8f, 0.25f, 0.9f};
    const Stereo<Sample> in = noiseThenSilence<Sample>(2500, 4000, 22);
    const Stereo<Sample> expected = runVst(32, 48000, p, in, {6500});
    // Blocks longer than the largest the host announced run in pieces.
    for (const std::vector<int>& blocks : blockSplits()) {
        for (std::uint32_t maxFrames : {1u, 100u, 4096u}) {
            SCOPED_TRACE("first block " + std::to_string(blocks[0]) + ", max frames " + std::to_string(maxFrames));
            ClapHost host;
            auto clap = clapWith<Sample>(32, host, 48000, p, maxFrames);
            EXPECT_TRUE(sameBits(runClap(*clap, in, blocks), expected));
        }
    }
}

TYPED_TEST(ClapProcessing, ChangesAtFramesEqualTheVstWithTheSameSubBlocks)
{
    using Sample = TypeParam;
    const Stereo<Sample> in = noiseThenSilence<Sample>(3000, 3000, 23);
    const std::vector<TimedChange> changes = {
        {0, 1, 0.3},   {0, 0, 0.8},   {1, 3, 0.6},    {200, 1, 0.9},  {511, 4, 0.5},   {512, 2, 0.4},
        {700, 0, 0.2}, {700, 0, 0.6}, {1500, 1, 0.1}, {2999, 3, 1.0}, {3000, 0, 0.95}, {5000, 1, 1.0},
    };
    for (const std::vector<int>& blocks : {std::vector<int>{512}, std::vector<int>{100, 37}, std::vector<int>{6000}}) {
        ClapHost host;
        auto clap = clapWith<Sample>(33, host, 44100, kDefaultParameterValues);
        EXPECT_TRUE(sameBits(runClap(*clap, in, blocks, changes),
                             runVst(33, 44100, kDefaultParameterValues, in, blocks, changes)));
    }
}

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

// With the bypass on, the output is the input, while the reverb runs on underneath: once the
// bypass is off again and its fade is over, the output is the VST's, which never stopped.
TYPED_TEST(ClapProcessing, BypassPassesTheInputAndKeepsTheReverbCurrent)
{
    using Sample = TypeParam;
    const std::size_t rate = 44100, settle = rate / 20;  // any fade is over within 50 ms
    const Stereo<Sample> in = noise<Sample>(4 * settle + 8000, 25);
    const ParameterValues p{0.6f, 1.0f, 1.0f, 0.0f, 1.0f};
    ClapHost host;
    auto clap = clapWith<Sample>(35, host, rate, p);
    const std::size_t on = 1000, off = on + 2 * settle;
    const Stereo<Sample> out = runClap(*clap, in, {256}, {{on, kBypass, 1.0}, {off, kBypass, 0.0}});
    const Stereo<Sample> vst = runVst(35, static_cast<float>(rate), p, in, {256});

    EXPECT_TRUE(sameBits(slice(out, 0, on), slice(vst, 0, on)));
    EXPECT_TRUE(sameBits(slice(out, on + settle, off), slice(in, on + settle, off)));
    EXPECT_TRUE(sameBitsFrom(out, vst, off + settle));
    EXPECT_FALSE(sameBits(slice(out, on, on + settle), slice(in, on, on + settle)));  // a fade, not a jump
}

// Neither switch clicks: on a sine, neighbouring samples around a switch differ by no more than
// they do in the wet or the dry signal alone, plus the fade's own step.
TEST(ClapBypass, SwitchesFadeWithoutAClick)
{
    const std::size_t rate = 48000, frames = 24000;
    Stereo<float> sine(frames);
    for (std::size_t i = 0; i < frames; ++i)
        sine.left[i] = sine.right[i] = static_cast<float>(0.5 * std::sin(2 * 3.14159265358979 * 440.0 * i / rate));
    auto largestJump = [](const Stereo<float>& s, std::size_t from, std::size_t to) {
        double jump = 0;
        for (std::size_t i = from + 1; i < to; ++i)
            jump = std::max(
                {jump, std::fabs(double(s.left[i]) - s.left[i - 1]), std::fabs(double(s.right[i]) - s.right[i - 1])});
        return jump;
    };
    const ParameterValues p = kDefaultParameterValues;  // fully wet: the switch goes all the way
    ClapHost host;
    auto clap = clapWith<float>(36, host, rate, p);
    const std::size_t on = 8000, off = 16000;
    const Stereo<float> out = runClap(*clap, sine, {512}, {{on, kBypass, 1.0}, {off, kBypass, 0.0}});
    const Stereo<float> wet = runVst(36, static_cast<float>(rate), p, sine, {512});
    const double bound = std::max(largestJump(wet, 0, frames), largestJump(sine, 0, frames)) + 0.03;
    EXPECT_LE(largestJump(out, on - 10, on + 4800), bound);
    EXPECT_LE(largestJump(out, off - 10, off + 4800), bound);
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
    const ParameterValues p{0.8f, 0.5f, 0.6f, 0.2f, 1.0f};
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

TEST(ClapProcessingCalls, FloatThenDoubleContinuesTheSameTail)
{
    const Stereo<float> hitF = impulse<float>(2048);
    const Stereo<double> hitD = impulse<double>(2048), silence(20000);
    ClapHost host;
    auto a = clapWith<float>(39, host, 44100, kDefaultParameterValues);
    auto b = clapWith<double>(39, host, 44100, kDefaultParameterValues);
    runClap(*a, hitF);
    runClap(*b, hitD);
    const Stereo<double> tailA = runClap(*a, silence), tailB = runClap(*b, silence);
    EXPECT_TRUE(sameBits(tailA, tailB));
    EXPECT_GT(energy(tailA), 1e-4);
}

// Changes sent while no audio runs, through flush on the main thread, reach the next block.
TEST(ClapProcessingCalls, FlushOutsideProcessingAppliesChanges)
{
    const ParameterValues p{0.3f, 0.8f, 0.9f, 0.4f, 0.7f};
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
