// The host's bypass: the output is the input, bit for bit, once its fade is done; the reverb runs
// on underneath, so that the tail is current when bypass ends; both switches fade without a click,
// the same at any block size and with the host's buffers shared between input and output.
#include "tests/vst3/vst3_plugin_under_test.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr double kRate = 44100.0;
// Each switch fades over "a few milliseconds": 5, give or take one.
constexpr std::size_t kFadeShortest = static_cast<std::size_t>(kRate * 0.004);
constexpr std::size_t kFadeLimit = static_cast<std::size_t>(kRate * 0.006);

std::unique_ptr<Vst3Instance> seededInstance(unsigned seed = 77, int32 maxBlock = kMaxBlock)
{
    reseedRuntime(seed);
    return startedVst3Instance(kRate, maxBlock);
}

// The first frame from which `a` and `b` agree to the end.
template <typename Sample>
std::size_t agreeFrom(const Stereo<Sample>& a, const Stereo<Sample>& b)
{
    std::size_t i = a.frames();
    while (i > 0 && a.left[i - 1] == b.left[i - 1] && a.right[i - 1] == b.right[i - 1]) --i;
    return i;
}

template <typename Sample>
double largestStep(const std::vector<Sample>& s, std::size_t from, std::size_t to)
{
    double largest = 0.0;
    for (std::size_t i = from + 1; i < to; ++i)
        largest = std::max(largest, std::fabs(static_cast<double>(s[i]) - static_cast<double>(s[i - 1])));
    return largest;
}

// Processes with the host's buffers shared: the input is copied into the output, which is passed
// as both.
template <typename Sample>
Stereo<Sample> runInPlace(Vst3Instance& plugin, const Stereo<Sample>& in, int block,
                          const std::vector<Automation>& automation)
{
    Stereo<Sample> buffer = in;
    std::size_t change = 0;
    vst3host::ParameterChangeList changes;
    for (std::size_t at = 0; at < in.frames(); at += static_cast<std::size_t>(block)) {
        const auto frames = std::min<std::size_t>(static_cast<std::size_t>(block), in.frames() - at);
        changes.clear();
        for (; change < automation.size() && automation[change].frame < at + frames; ++change)
            changes.add(automation[change].id, static_cast<int32>(automation[change].frame - at),
                        automation[change].value);
        Sample* channels[] = {buffer.left.data() + at, buffer.right.data() + at};
        EXPECT_EQ(plugin.process(channels, channels, static_cast<int32>(frames), &changes), kResultOk);
    }
    return buffer;
}

}  // namespace

TEST(Vst3Bypass, TheOutputIsTheInputOnceTheFadeIsDone)
{
    for (int32 sampleSize : {kSample32, kSample64}) {
        auto plugin = seededInstance();
        plugin->controller().setParamNormalized(kBypassId, 1.0);
        if (sampleSize == kSample32) {
            const Stereo<float> in = noise<float>(8192, 6);
            const Stereo<float> out = runVst3(*plugin, in, {333});
            const std::size_t from = agreeFrom(out, in);
            EXPECT_GT(from, kFadeShortest);
            EXPECT_LE(from, kFadeLimit);
        } else {
            ASSERT_EQ(plugin->stop(), kResultOk);
            ASSERT_EQ(plugin->setup(kRate, kMaxBlock, kSample64), kResultOk);
            ASSERT_EQ(plugin->start(), kResultOk);
            const Stereo<double> in = noise<double>(8192, 6);
            const Stereo<double> out = runVst3(*plugin, in, {333});
            const std::size_t from = agreeFrom(out, in);
            EXPECT_GT(from, kFadeShortest);
            EXPECT_LE(from, kFadeLimit);
        }
    }
}

// Under bypass the engine hears the input, so once bypass ends and its fade is done the output is
// the one of an instance that was never bypassed.
TEST(Vst3Bypass, TheReverbRunsOnUnderneathAndItsTailIsCurrentWhenBypassEnds)
{
    const Stereo<float> in = noise<float>(30000, 12);
    auto bypassed = seededInstance(31);
    auto never = seededInstance(31);
    const std::vector<Automation> automation = {{1000, kBypassId, 1.0}, {15000, kBypassId, 0.0}};
    const Stereo<float> out = runVst3(*bypassed, in, {512}, automation);
    const Stereo<float> reference = runVst3(*never, in, {512});
    const std::size_t from = agreeFrom(out, reference);
    EXPECT_GT(from, 15000u + kFadeShortest);
    EXPECT_LE(from, 15000u + kFadeLimit);
    EXPECT_EQ(agreeFrom(slice(out, 0, 1000), slice(reference, 0, 1000)), 0u) << "before the switch";
    // In between, once faded, the input itself.
    EXPECT_EQ(slice(out, 1000 + kFadeLimit, 15000), slice(in, 1000 + kFadeLimit, 15000));
}

// The fade takes a fixed time: where the host's blocks fall, and whether input and output share
// a buffer, changes nothing.
TEST(Vst3Bypass, TheFadesAreTheSameAtAnyBlockSizeAndInPlace)
{
    const Stereo<float> in = noise<float>(20000, 13);
    const std::vector<Automation> automation = {
        {700, kBypassId, 1.0}, {5000, kBypassId, 0.0}, {5100, kBypassId, 1.0}, {12000, kBypassId, 0.0}};
    auto first = seededInstance(40);
    const Stereo<float> reference = runVst3(*first, in, {512}, automation);
    for (const std::vector<int>& blocks :
         {std::vector<int>{1}, std::vector<int>{64, 3, 1000}, std::vector<int>{4096}}) {
        auto plugin = seededInstance(40);
        EXPECT_EQ(runVst3(*plugin, in, blocks, automation), reference) << blocks.size();
    }
    for (int block : {512, 77}) {
        auto plugin = seededInstance(40, 128);  // calls longer than announced run in pieces
        EXPECT_EQ(runInPlace(*plugin, in, block, automation), reference) << block;
    }
}

// On a sine, the largest jump between neighbouring samples across each switch stays within what
// the dry and the wet signal do on their own: a hard switch would jump by their difference.
TEST(Vst3Bypass, NeitherSwitchClicks)
{
    constexpr std::size_t kOn = 20000, kOff = 40000, kFrames = 60000;
    const Stereo<float> in = sine<float>(kFrames, kRate, 440.0, 0.5);
    auto wet = seededInstance(50);
    const Stereo<float> reverb = runVst3(*wet, in);
    auto plugin = seededInstance(50);
    const Stereo<float> out = runVst3(*plugin, in, {512}, {{kOn, kBypassId, 1.0}, {kOff, kBypassId, 0.0}});
    for (std::size_t at : {kOn, kOff}) {
        const std::size_t from = at - 64, to = at + kFadeLimit + 64;
        const double own = std::max(largestStep(in.left, from, to), largestStep(reverb.left, from, to));
        double hardJump = 0.0;  // what a switch without a fade would jump by
        for (std::size_t i = at; i < at + kFadeShortest; ++i)
            hardJump = std::max(hardJump, std::fabs(static_cast<double>(reverb.left[i]) - in.left[i]));
        const double step = largestStep(out.left, from, to);
        EXPECT_LE(step, 1.25 * own) << "at " << at << ": dry or wet alone step by " << own;
        EXPECT_GT(hardJump, 2.0 * own) << "the test signal would not show a click";
    }
}
