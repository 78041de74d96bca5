// Audio through the built plug-in of this program's format, compared bit for bit with the engine
// driven directly on the same noise seeds, and with itself under every way the format's host may
// call it: the groups of processing cases of the suite over every format.
#include "dsp/chosen_values.h"
#include "formats/common/tail_length.h"
#include "tests/common/format_suite.h"
#include "tests/dsp/golden_renders.h"
#include "tests/support/block_splits.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

namespace mistvale::tests {

class Processing : public FormatCase {};
class BothPaths : public FormatCase {};
class ChangesWithinACall : public FormatCase {};
class Bypass : public FormatCase {};
class Lifecycle : public FormatCase {};
class Rates : public FormatCase {};
class Tail : public FormatCase {};

MISTVALE_FOR_EVERY_FORMAT(Processing, nullptr);
MISTVALE_FOR_EVERY_FORMAT(BothPaths, &FormatOffers::doublePath);
MISTVALE_FOR_EVERY_FORMAT(ChangesWithinACall, &FormatOffers::changesWithinACall);
MISTVALE_FOR_EVERY_FORMAT(Bypass, &FormatOffers::bypass);
MISTVALE_FOR_EVERY_FORMAT(Lifecycle, &FormatOffers::keepsTailThroughRestart);
MISTVALE_FOR_EVERY_FORMAT(Rates, &FormatOffers::refusesRates);
MISTVALE_FOR_EVERY_FORMAT(Tail, &FormatOffers::tellsTail);

namespace {

constexpr ParameterId replace = ParameterId::replace, derez = ParameterId::derez, filter = ParameterId::filter,
                      wider = ParameterId::wider, dryWet = ParameterId::dryWet;

const ParameterValues kSettings[] = {
    kDefaultParameterValues,
    withValues({{replace, 0.9f}, {derez, 0.4f}, {filter, 0.7f}, {wider, 0.3f}, {dryWet, 0.6f}}),
    withValues({{replace, 0.2f}, {derez, 0.1f}, {wider, 1.0f}, {dryWet, 0.8f}}),
    withValues({{replace, 1.0f}, {derez, 0.05f}, {filter, 0.3f}, {wider, 0.5f}}),
};

constexpr int kBypass = kBypassIndex;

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

// The input copied into one buffer that the calls get as input and output alike.
template <typename Sample>
Stereo<Sample> runInPlace(InstanceUnderTest& plugin, const FormatOffers& offers, const Stereo<Sample>& in, int block,
                          const std::vector<FrameChange>& changes = {})
{
    Stereo<Sample> buffer = in;
    std::size_t change = 0;
    for (std::size_t at = 0; at < in.frames(); at += static_cast<std::size_t>(block)) {
        const auto frames = std::min<std::size_t>(static_cast<std::size_t>(block), in.frames() - at);
        std::vector<BlockChange> now;
        for (; change < changes.size() && changes[change].frame < at + frames; ++change)
            now.push_back({static_cast<std::int32_t>(offers.changesWithinACall ? changes[change].frame - at : 0),
                           changes[change].index, changes[change].value});
        Sample* channels[] = {buffer.left.data() + at, buffer.right.data() + at};
        EXPECT_TRUE(plugin.process(channels, channels, static_cast<std::int32_t>(frames), plugin.prepare(now).get()));
    }
    return buffer;
}

template <typename Sample>
Stereo<Sample> sine(std::size_t frames, double rate, double frequency = 440.0, double level = 0.5)
{
    Stereo<Sample> s(frames);
    const double step = 2.0 * 3.14159265358979323846 * frequency / rate;
    for (std::size_t i = 0; i < frames; ++i)
        s.left[i] = s.right[i] = static_cast<Sample>(level * std::sin(step * static_cast<double>(i)));
    return s;
}

}  // namespace

// Every setting at every rate, through the tail and on into a call of another length.
TEST_P(Processing, ComputesWhatTheEngineComputes)
{
    onEveryPath(offers(), [&](auto sample) {
        using Sample = decltype(sample);
        const Stereo<Sample> in = noiseThenSilence<Sample>(3000, 9000, 21);
        const Stereo<Sample> hit = impulse<Sample>(5000, 0.9, -0.3);
        for (const ParameterValues& p : kSettings) {
            for (double rate : {44100.0, 48000.0, 96000.0}) {
                SCOPED_TRACE("rate " + std::to_string(rate) + ", replace " + std::to_string(p[replace]));
                Twin t = startedTwin(format(), 31, rate);
                setAll(*t.plugin, p);
                const Stereo<Sample> out = runThrough(*t.plugin, offers(), in);
                EXPECT_TRUE(sameBits(out, runEngine(*t.engine, p, rate, in)));
                if (p[replace] < 1.0f) {                 // at 1 the input is shut out
                    EXPECT_GT(energy(out, 3000), 1e-6);  // the tail, not only the dry signal
                }
                EXPECT_TRUE(sameBits(runThrough(*t.plugin, offers(), hit, {5000}), runEngine(*t.engine, p, rate, hit)));
            }
        }
    });
}

// However the host cuts the audio, and however long it says a call may be (longer ones run in
// pieces).
TEST_P(Processing, AnyBlockSplitGivesTheSameOutput)
{
    const ParameterValues p =
        withValues({{replace, 0.7f}, {derez, 0.3f}, {filter, 0.5f}, {wider, 0.6f}, {dryWet, 0.9f}});
    const std::vector<std::int32_t> announced =
        offers().announcesLargestBlock ? std::vector<std::int32_t>{1, 100, 4096} : std::vector<std::int32_t>{4096};
    onEveryPath(offers(), [&](auto sample) {
        using Sample = decltype(sample);
        const Stereo<Sample> in = noiseThenSilence<Sample>(8000, 4000, 23);
        for (const std::vector<int>& blocks : blockSplits()) {
            for (std::int32_t largest : announced) {
                SCOPED_TRACE("first block " + std::to_string(blocks[0]) + ", announced " + std::to_string(largest));
                Twin t = startedTwin(format(), 33, 48000, largest);
                setAll(*t.plugin, p);
                EXPECT_TRUE(sameBits(runThrough(*t.plugin, offers(), in, blocks), runEngine(*t.engine, p, 48000, in)));
            }
        }
    });
}

TEST_P(Processing, InPlaceAndCrossedBuffersGiveTheSameOutput)
{
    const ParameterValues p = withValues({{dryWet, 0.5f}});
    onEveryPath(offers(), [&](auto sample) {
        using Sample = decltype(sample);
        const Stereo<Sample> in = noiseThenSilence<Sample>(3000, 1000, 24);
        Twin separate = startedTwin(format(), 34, 48000);
        setAll(*separate.plugin, p);
        const Stereo<Sample> expected = runThrough(*separate.plugin, offers(), in, {4000});
        EXPECT_TRUE(sameBits(expected, runEngine(*separate.engine, p, 48000, in)));

        Twin inPlace = startedTwin(format(), 34, 48000);
        setAll(*inPlace.plugin, p);
        EXPECT_TRUE(sameBits(runInPlace(*inPlace.plugin, offers(), in, 4000), expected));

        Twin crossed = startedTwin(format(), 34, 48000);
        setAll(*crossed.plugin, p);
        Stereo<Sample> buffer = in;
        Sample* inputs[] = {buffer.left.data(), buffer.right.data()};
        Sample* swapped[] = {buffer.right.data(), buffer.left.data()};
        EXPECT_TRUE(crossed.plugin->process(inputs, swapped, 4000));
        EXPECT_EQ(buffer.left, expected.right);
        EXPECT_EQ(buffer.right, expected.left);
    });
}

TEST_P(BothPaths, FloatThenDoubleContinuesTheSameTail)
{
    Twin a = startedTwin(format(), 5), b = startedTwin(format(), 5);
    runThrough(*a.plugin, offers(), impulse<float>(2048));
    runThrough(*b.plugin, offers(), impulse<double>(2048));
    const Stereo<double> silence(20000);
    const Stereo<double> tailA = runThrough(*a.plugin, offers(), silence),
                         tailB = runThrough(*b.plugin, offers(), silence);
    EXPECT_TRUE(sameBits(tailA, tailB));
    EXPECT_GT(energy(tailA), 1e-4);  // the impulse is still sounding
}

// The recorded engine renders, through the built plug-in. On the double path an input without
// near-silent samples never reads the noise states, so whatever seeds this platform's C runtime
// gives the instance, the output must hash to the recorded value on every target.
TEST_P(BothPaths, DoublePathReproducesTheRecordedRenders)
{
    int checked = 0;
    for (const GoldenRender& g : kGoldenRenders) {
        if (g.signal != Signal::Noise) continue;
        SCOPED_TRACE(g.name);
        const Stereo<double> in = goldenInput<double>(g.signal);
        for (const auto* channel : {&in.left, &in.right})
            for (double v : *channel) ASSERT_GE(std::fabs(v), 1.18e-23);
        auto plugin = format().create();
        ASSERT_TRUE(plugin->start(g.sampleRate, kGoldenFrames));
        setAll(*plugin, g.parameters);
        Stereo<double> out = runThrough(*plugin, offers(), slice(in, 0, kGoldenFirstBlock), {kGoldenFirstBlock});
        append(out, runThrough(*plugin, offers(), slice(in, kGoldenFirstBlock, kGoldenFrames), {kGoldenFrames}));
        EXPECT_EQ(hex(hashOf(out)), hex(g.doubleHash));
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

// A change at offset k of a call equals the engine given the value between a block of k frames
// and the rest; several at one frame apply in the host's order.
TEST_P(ChangesWithinACall, ChangesAtFramesEqualTheEngineBetweenTheSameParts)
{
    const std::vector<FrameChange> changes = {
        {0, 1, 0.3},     {0, 0, 0.8},    {1, 3, 0.6},    {37, 3, 0.25},  {37, 4, 0.5},   {200, 1, 0.9},
        {511, 4, 0.5},   {512, 2, 0.4},  {700, 0, 0.1},  {700, 0, 0.95}, {1500, 1, 0.1}, {2047, 3, 1.0},
        {2999, 3, 0.75}, {3000, 0, 0.6}, {3001, 2, 1.0}, {5000, 1, 0.9}, {5999, 4, 0.7},
    };
    onEveryPath(offers(), [&](auto sample) {
        using Sample = decltype(sample);
        const Stereo<Sample> in = noiseThenSilence<Sample>(3000, 3000, 23);
        for (const std::vector<int>& blocks :
             {std::vector<int>{512}, std::vector<int>{100, 37, 1024}, std::vector<int>{6000}}) {
            SCOPED_TRACE("first block " + std::to_string(blocks[0]));
            Twin t = startedTwin(format(), 33, 44100, 8192);
            EXPECT_TRUE(sameBits(runThrough(*t.plugin, offers(), in, blocks, changes),
                                 runEngine(*t.engine, kDefaultParameterValues, 44100, in, changes)));
        }
    });
}

namespace {

constexpr double kBypassRate = 44100.0;
// Each switch fades over "a few milliseconds": 5, give or take one.
constexpr std::size_t kFadeShortest = static_cast<std::size_t>(kBypassRate * 0.004);
constexpr std::size_t kFadeLimit = static_cast<std::size_t>(kBypassRate * 0.006);

}  // namespace

TEST_P(Bypass, TheOutputIsTheInputOnceTheFadeIsDone)
{
    onEveryPath(offers(), [&](auto sample) {
        using Sample = decltype(sample);
        Twin t = startedTwin(format(), 77, kBypassRate);
        t.plugin->set(kBypass, 1.0);
        const Stereo<Sample> in = noise<Sample>(8192, 6);
        const std::size_t from = agreeFrom(runThrough(*t.plugin, offers(), in, {333}), in);
        EXPECT_GT(from, kFadeShortest);
        EXPECT_LE(from, kFadeLimit);
    });
}

// Under bypass the engine hears the input, so once bypass ends and its fade is done the output is
// the one of an instance that was never bypassed; in between, once faded in, the input itself.
TEST_P(Bypass, TheReverbRunsOnUnderneathAndItsTailIsCurrentWhenBypassEnds)
{
    const ParameterValues p = withValues({{replace, 0.6f}});
    constexpr std::size_t kOn = 1000, kOff = 15000;
    onEveryPath(offers(), [&](auto sample) {
        using Sample = decltype(sample);
        const Stereo<Sample> in = noise<Sample>(30000, 12);
        Twin t = startedTwin(format(), 31, kBypassRate);
        setAll(*t.plugin, p);
        const Stereo<Sample> out =
            runThrough(*t.plugin, offers(), in, {256}, {{kOn, kBypass, 1.0}, {kOff, kBypass, 0.0}});
        const Stereo<Sample> never = runEngine(*t.engine, p, kBypassRate, in);
        EXPECT_TRUE(sameBits(slice(out, 0, kOn), slice(never, 0, kOn)));
        EXPECT_TRUE(sameBits(slice(out, kOn + kFadeLimit, kOff), slice(in, kOn + kFadeLimit, kOff)));
        EXPECT_FALSE(
            sameBits(slice(out, kOn, kOn + kFadeLimit), slice(in, kOn, kOn + kFadeLimit)));  // a fade, not a jump
        const std::size_t from = agreeFrom(out, never);
        EXPECT_GT(from, kOff + kFadeShortest);
        EXPECT_LE(from, kOff + kFadeLimit);
    });
}

// The fade takes a fixed time: where the host's calls fall, and whether input and output share a
// buffer, changes nothing.
TEST_P(Bypass, TheFadesAreTheSameAtAnyBlockSizeAndInPlace)
{
    const Stereo<float> in = noise<float>(20000, 13);
    const std::vector<FrameChange> switches = {
        {700, kBypass, 1.0}, {5000, kBypass, 0.0}, {5100, kBypass, 1.0}, {12000, kBypass, 0.0}};
    Twin first = startedTwin(format(), 40, kBypassRate);
    const Stereo<float> reference = runThrough(*first.plugin, offers(), in, {512}, switches);
    for (const std::vector<int>& blocks :
         {std::vector<int>{1}, std::vector<int>{64, 3, 1000}, std::vector<int>{4096}}) {
        Twin t = startedTwin(format(), 40, kBypassRate);
        EXPECT_EQ(runThrough(*t.plugin, offers(), in, blocks, switches), reference) << blocks.size();
    }
    for (int block : {512, 77}) {
        Twin t = startedTwin(format(), 40, kBypassRate, 128);  // calls longer than announced run in pieces
        EXPECT_EQ(runInPlace(*t.plugin, offers(), in, block, switches), reference) << block;
    }
}

// On a sine, the largest jump between neighbouring samples across each switch stays within what
// the dry and the wet signal do on their own: a hard switch would jump by their difference.
TEST_P(Bypass, NeitherSwitchClicks)
{
    constexpr std::size_t kOn = 20000, kOff = 40000, kFrames = 60000;
    for (double rate : {44100.0, 48000.0}) {
        SCOPED_TRACE(rate);
        const Stereo<float> in = sine<float>(kFrames, rate, 440.0, 0.5);
        Twin t = startedTwin(format(), 50, rate);
        const Stereo<float> reverb = runEngine(*t.engine, kDefaultParameterValues, rate, in);
        const Stereo<float> out =
            runThrough(*t.plugin, offers(), in, {512}, {{kOn, kBypass, 1.0}, {kOff, kBypass, 0.0}});
        const auto fadeLimit = static_cast<std::size_t>(rate * 0.006);
        for (std::size_t at : {kOn, kOff}) {
            const std::size_t from = at - 64, to = at + fadeLimit + 64;
            const double own = std::max(largestStep(in.left, from, to), largestStep(reverb.left, from, to));
            double hardJump = 0.0;  // what a switch without a fade would jump by
            for (std::size_t i = at; i < at + static_cast<std::size_t>(rate * 0.004); ++i)
                hardJump = std::max(hardJump, std::fabs(static_cast<double>(reverb.left[i]) - in.left[i]));
            EXPECT_LE(largestStep(out.left, from, to), 1.25 * own)
                << "at " << at << ": dry or wet alone step by " << own;
            EXPECT_GT(hardJump, 2.0 * own) << "the test signal would not show a click";
        }
    }
}

// The bypass is one switch: any value from 0.5 up is on, one below it (or NaN) off.
TEST_P(Bypass, AnyValueFromOneHalfUpIsOn)
{
    const Stereo<float> in = noise<float>(3000, 41);
    const auto rendered = [&](double value) {
        Twin t = startedTwin(format(), 56, kBypassRate, 1024);
        t.plugin->set(kBypass, value);
        return runThrough(*t.plugin, offers(), in);
    };
    const Stereo<float> on = rendered(1.0), off = rendered(0.0);
    for (double value : {0.5, 0.9, 7.0, std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(sameBits(rendered(value), on)) << value;
    for (double value : {0.4999, -1.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(sameBits(rendered(value), off)) << value;
}

// Stopping and starting (at the same rate or a new one), a restored state and several values
// written between two calls: the tail sounds on, as the engine that nothing reset gives it.
TEST_P(Lifecycle, TheTailSurvivesARestartANewRateAndARestoredState)
{
    const ParameterValues p = withValues({{replace, 0.8f}, {derez, 0.5f}, {filter, 0.6f}, {wider, 0.2f}});
    const std::vector<unsigned char> saved = [&] {
        auto other = format().create();
        setAll(*other, withValues({{replace, 0.8f}, {derez, 0.5f}, {filter, 0.6f}, {wider, 0.9f}}));
        return other->saveState();
    }();
    const struct {
        const char* name;
        std::function<void(InstanceUnderTest&)> between;
        double secondRate;
        ParameterValues secondValues;
    } cases[] = {
        {"a restart", [](InstanceUnderTest& i) { EXPECT_TRUE(i.restart(44100, 4096)); }, 44100, p},
        {"a restart with a shorter block", [](InstanceUnderTest& i) { EXPECT_TRUE(i.restart(44100, 64)); }, 44100, p},
        {"a new rate", [](InstanceUnderTest& i) { EXPECT_TRUE(i.restart(48000, 4096)); }, 48000, p},
        {"a higher rate", [](InstanceUnderTest& i) { EXPECT_TRUE(i.restart(96000, 1024)); }, 96000, p},
        {"a lower rate", [](InstanceUnderTest& i) { EXPECT_TRUE(i.restart(22050, 1024)); }, 22050, p},
        {"an odd rate", [](InstanceUnderTest& i) { EXPECT_TRUE(i.restart(1234.5678, 1024)); }, 1234.5678, p},
        {"a restored state", [&](InstanceUnderTest& i) { EXPECT_TRUE(i.loadState(saved)); }, 44100,
         withValues({{replace, 0.8f}, {derez, 0.5f}, {filter, 0.6f}, {wider, 0.9f}})},
        {"several writes of one value",
         [](InstanceUnderTest& i) {
             i.set(indexOf(replace), 0.1);
             i.set(indexOf(replace), 0.3);
         },
         44100, withValues({{replace, 0.3f}, {derez, 0.5f}, {filter, 0.6f}, {wider, 0.2f}})},
    };
    onEveryPath(offers(), [&](auto sample) {
        using Sample = decltype(sample);
        const Stereo<Sample> first = noise<Sample>(4096, 8), second(16384);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Twin t = startedTwin(format(), 9);
            setAll(*t.plugin, p);
            EXPECT_TRUE(sameBits(runThrough(*t.plugin, offers(), first), runEngine(*t.engine, p, 44100, first)));
            c.between(*t.plugin);
            const Stereo<Sample> tail = runThrough(*t.plugin, offers(), second, {16384});
            EXPECT_TRUE(sameBits(tail, runEngine(*t.engine, c.secondValues, c.secondRate, second)));
            EXPECT_GT(energy(tail), 1e-3);
        }
    });
}

// A rate is one that the VST 2.4 effSetSampleRate's float can carry, positive and finite; any
// other is refused, and every one that is taken sounds as the engine at that float.
TEST_P(Rates, ARateThatIsNoPositiveFiniteFloatIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // 1e-300 and DBL_MIN are positive doubles that round to a float zero; 1e39 to an infinite one.
    for (double rate :
         {0.0, -0.0, -44100.0, nan, -nan, inf, -inf, 1e39, 1e300, DBL_MAX, -DBL_MIN, 1e-300, DBL_MIN, 1e-50})
        EXPECT_FALSE(format().create()->start(rate, 512)) << rate;
}

TEST_P(Rates, EveryRateTakenSoundsAsTheEngineAtThatFloat)
{
    const Stereo<float> in = noise<float>(2000, 27);
    for (double rate : {1.0, 1234.5678, 8000.0, 44100.0, 384000.0, 1e7, 3e38, 1e-40, double(FLT_MAX)}) {
        SCOPED_TRACE(rate);
        Twin t = startedTwin(format(), 37, rate, 512);
        EXPECT_TRUE(
            sameBits(runThrough(*t.plugin, offers(), in), runEngine(*t.engine, kDefaultParameterValues, rate, in)));
    }
}

TEST_P(Tail, TheTailIsTheSharedFormulaAndEndlessAtReplaceOne)
{
    for (double rate : {44100.0, 96000.0}) {
        Twin t = startedTwin(format(), 1, rate);
        for (const ParameterValues& settings : kSettings) {
            setAll(*t.plugin, settings);
            const std::uint64_t frames = tailLengthFrames(settings, static_cast<float>(rate));
            const std::uint64_t told = t.plugin->tail();
            if (settings[replace] == 1.0f) {
                EXPECT_EQ(told, offers().endlessTail);
            } else {
                ASSERT_LT(frames, offers().endlessTail);
                EXPECT_EQ(told, frames);
                EXPECT_GT(told, 0u);
            }
        }
    }
}

// The figure a host is told, against an impulse response measured through the plug-in: where the
// output last rises above its peak - 96 dB. (tests/common holds the formula to a grid.)
TEST_P(Tail, TheTailAHostIsToldCoversTheMeasuredResponse)
{
    constexpr double kMinus96dB = 1.5848931924611134e-05;
    for (const ParameterValues& values :
         {kDefaultParameterValues, withValues({{replace, 0.2f}, {derez, 0.6f}, {filter, 0.8f}, {wider, 0.5f}})}) {
        Twin t = startedTwin(format(), 8, 48000.0);
        setAll(*t.plugin, values);
        const std::uint64_t told = t.plugin->tail();
        ASSERT_LT(told, 48000u * 60);
        const Stereo<float> out = runThrough(
            *t.plugin, offers(), impulse<float>(static_cast<std::size_t>(told + told / 2 + 4096), 1.0, 1.0), {4096});
        double peak = 0.0;
        for (std::size_t i = 0; i < out.frames(); ++i)
            peak = std::max({peak, std::fabs(double{out.left[i]}), std::fabs(double{out.right[i]})});
        std::size_t measured = 0;
        for (std::size_t i = 0; i < out.frames(); ++i)
            if (std::fabs(double{out.left[i]}) > peak * kMinus96dB ||
                std::fabs(double{out.right[i]}) > peak * kMinus96dB)
                measured = i + 1;
        EXPECT_GE(told, 0.97 * static_cast<double>(measured)) << "Replace " << values[replace];
        EXPECT_LE(told, 1.5 * static_cast<double>(measured)) << "Replace " << values[replace];
    }
}

}  // namespace mistvale::tests
