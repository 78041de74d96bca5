// The processor against the built VST 2.4 plug-in given the same values between the same parts of
// each block, against itself under any block split, and its bypass, refusals and fresh start.
#include "formats/common/effect_processor.h"

#include "dsp/chosen_values.h"
#include "formats/common/tail_length.h"
#include "tests/common/processor_harness.h"
#include "tests/support/plugin_under_test.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace mistvale::tests {

namespace {

// Gives one generated signal and one list of timed changes to two engines, or to one engine cut
// into blocks in different ways, and compares the results bit for bit. Where a test compares two
// engines, it calls reseedRuntime with one seed just before building each, since a different start
// would make the comparison meaningless. The helpers below feed this: hostileSchedule builds the
// blocks, runThroughVst2 plays them through the plug-in, and sameBitsIn judges a range of frames.
// The typed tests run once with float and once with double; the plain ones cover preparation and
// stored values.
template <typename Sample>
class EffectProcessorPaths : public ::testing::Test {
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(EffectProcessorPaths, SampleTypes);

// A reproducible sequence: block lengths, change offsets (some before the block, out of order or
// past its end), indices (some outside the table) and values (some outside [0, 1]).
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state(seed) {}
    int between(int low, int high)
    {
        // Both ends are included: between(0, 4) takes the remainder by 5 and gives 0 to 4. `high`
        // must not lie below `low`; one below it, the remainder would be by zero.
        return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1));
    }
    // The 24-bit number over 2^24, so from 0 up to but not including 1, and exact in a double.
    double unit() { return next() / 16777216.0; }

private:
    // Unsigned arithmetic wraps the state modulo 2^32. The lowest 8 bits are dropped because the
    // low bits of such a generator repeat after very short periods.
    std::uint32_t next() { return (state = state * 1664525u + 1013904223u) >> 8; }
    std::uint32_t state;
};

// The block lengths add up to exactly `frames`, and one seed gives one list. Offsets count from
// the start of their own block, not of the signal.
std::vector<HostBlock> hostileSchedule(std::uint32_t seed, std::size_t frames)
{
    Lcg lcg(seed);
    const int indices[] = {0, 1, 2, 3, 4, -1, 6, 100};  // 5 is the bypass, which VST 2.4 lacks
    std::vector<HostBlock> blocks;
    for (std::size_t at = 0; at < frames;) {
        // A length of 0 to 700, cut to the frames left. A block of 0 frames leaves `at` where it
        // is but still carries its changes, so the loop simply draws another.
        HostBlock block{std::min<std::int32_t>(lcg.between(0, 700), static_cast<std::int32_t>(frames - at)), {}};
        // Up to four changes. The language evaluates a braced list from left to right, so offset,
        // index and value are drawn in that order under every compiler; as plain function
        // arguments the draws could swap and the schedule would differ. The values run from -0.2
        // up to just under 1.2.
        for (int k = lcg.between(0, 4); k > 0; --k)
            block.changes.push_back(
                {lcg.between(-20, block.frames + 20), indices[lcg.between(0, 7)], lcg.unit() * 1.4 - 0.2});
        // About one block in ten gets this too. It comes last in the list with offset 3, so after
        // a larger offset, or in a block of fewer than 3 frames, it is clamped as well.
        if (lcg.between(0, 9) == 0) block.changes.push_back({3, 0, 1e300});  // rounds to an infinite float
        at += static_cast<std::size_t>(block.frames);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// A value as a host hands VST 2.4 the float nearest it (beyond the float range, an infinity).
float asFloat(double value)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Casting a double beyond the range of float is undefined, so a value such as 1e300 must leave
    // here before the cast. A NaN fails this comparison and stays a NaN through the cast.
    if (std::fabs(value) > 3.5e38) return value > 0 ? kInfinity : -kInfinity;
    return static_cast<float>(value);
}

// The same blocks through the VST 2.4 plug-in: each block processed in parts between the changes'
// offsets as the processor clamps them, each change a setParameter between two parts.
template <typename Sample>
Stereo<Sample> runThroughVst2(HostedEffect& effect, const Stereo<Sample>& in, const std::vector<HostBlock>& blocks)
{
    Stereo<Sample> out(in.frames());
    std::size_t at = 0;
    // Processes the frames of the current block from `from` up to but not including `to`. `at` is
    // captured by reference, so the pointers move on with the outer loop.
    const auto part = [&](std::int32_t from, std::int32_t to) {
        Sample* inputs[] = {const_cast<Sample*>(in.left.data()) + at + from,
                            const_cast<Sample*>(in.right.data()) + at + from};
        Sample* outputs[] = {out.left.data() + at + from, out.right.data() + at + from};
        // Decided at compile time: the branch not taken is never instantiated, which it has to be
        // spared, as its pointers would be of the wrong sample type.
        if constexpr (std::is_same_v<Sample, float>)
            effect.processReplacing(inputs, outputs, to - from);
        else
            effect.processDoubleReplacing(inputs, outputs, to - from);
    };
    for (const HostBlock& block : blocks) {
        std::int32_t done = 0;
        for (const ParameterChange& change : block.changes) {
            // The lower bound is the previous offset, so time never runs backwards, and `done`
            // never passes the block's end. In a block of 500 frames the offsets 300, 100, 900
            // become 300, 300, 500, and -20 as the first becomes 0.
            const std::int32_t offset = std::clamp(change.offset, done, block.frames);
            if (offset > done) part(done, offset);
            done = offset;
            // Set after the frames before its offset are processed, so it is heard from that frame
            // on. Changes that share an offset arrive in list order with no frames between them,
            // and the last one for an index wins.
            effect.setParameter(change.index, asFloat(change.value));
        }
        // The frames after the last change: the whole block if it has none, nothing if the last
        // change was clamped to its end.
        if (block.frames > done) part(done, block.frames);
        at += static_cast<std::size_t>(block.frames);
    }
    return out;
}

// Equal to the bit over frames `from` to `to`, as far as both reach (sameBits wants the whole
// of both, of one length).
template <typename Sample>
bool sameBitsIn(const Stereo<Sample>& a, const Stereo<Sample>& b, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    // The default SIZE_MAX comes down to the shorter of the two lengths here.
    to = std::min({to, a.frames(), b.frames()});
    // This wraps round when `from` lies beyond `to`, but the next line tests for that first and
    // then never uses it. An empty range counts as equal.
    const std::size_t bytes = (to - from) * sizeof(Sample);
    // Bytes are compared rather than values, so 0 and -0 differ while a NaN equals a copy of
    // itself. The bypass test depends on both.
    return from >= to || (std::memcmp(a.left.data() + from, b.left.data() + from, bytes) == 0 &&
                          std::memcmp(a.right.data() + from, b.right.data() + from, bytes) == 0);
}

// The right channel is a quarter cycle from the left, so the two never cross zero together. At 441
// Hz and 44100 Hz a cycle takes 100 frames, and at level 0.5 neighbouring samples differ by at
// most about 0.0314.
template <typename Sample>
Stereo<Sample> sine(std::size_t frames, double hertz, float rate, double level = 0.5)
{
    Stereo<Sample> s(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * 3.141592653589793 * hertz * static_cast<double>(i) / rate;
        s.left[i] = static_cast<Sample>(level * std::sin(phase));
        s.right[i] = static_cast<Sample>(level * std::cos(phase));
    }
    return s;
}

}  // namespace

TYPED_TEST(EffectProcessorPaths, EqualsTheVst2PluginGivenTheSameValuesBetweenTheSameParts)
{
    using Sample = TypeParam;
    // Each longest block is below the 700 frames a schedule may draw, so the processor also meets
    // calls longer than it was prepared for.
    const struct {
        float rate;
        std::int32_t maxFrames;
    } setups[] = {{44100.0f, 512}, {48000.0f, 100}, {96000.0f, 1}};
    for (const auto& [rate, maxFrames] : setups) {
        SCOPED_TRACE(rate);
        const Stereo<Sample> in = noise<Sample>(30000, 9);
        // The rate doubles as the seed, so each setup runs a schedule of its own.
        const std::vector<HostBlock> blocks = hostileSchedule(static_cast<std::uint32_t>(rate), in.frames());

        reseedRuntime(31);
        auto effect = newInstance();
        effect->setSampleRate(rate);
        effect->resume();
        const Stereo<Sample> expected = runThroughVst2(*effect, in, blocks);

        reseedRuntime(31);
        auto processor = preparedProcessor(rate, maxFrames);
        EXPECT_TRUE(sameBitsIn(runBlocks(*processor, in, blocks), expected));
        // The sound alone could hide a value set in the last frames or one with little effect, so
        // the stored values are compared too. An infinity equals itself here.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(processor->core().parameter(i), effect->getParameter(i));
    }
}

TYPED_TEST(EffectProcessorPaths, AnySplitAndAnyLongestBlockGiveTheSameOutput)
{
    using Sample = TypeParam;
    const Stereo<Sample> in = noise<Sample>(40000, 4);
    // The times are chosen to fall inside one another. At this rate a fade takes 221 frames, so
    // the change at 5100 lands in the fade begun at 5000, the switch at 9100 turns back the fade
    // begun at 9050, and the change at 20001 comes one frame into the last fade.
    const std::vector<TimedChange> changes = {
        {0, 0, 0.8},
        {1000, 1, 0.4},
        {1000, 3, 0.75},
        {5000, kBypassIndex, 1.0},
        {5100, 2, 0.2},
        {9000, 4, 0.6},
        {9050, kBypassIndex, 0.0},
        {9100, kBypassIndex, 1.0},
        {20000, kBypassIndex, 0.0},
        {20001, 0, 0.3},
        {31000, 1, 1.0},
    };
    // Only the split, the longest block and the buffers vary between calls; seed, rate, input and
    // the absolute times of the changes stay the same.
    const auto render = [&](const std::vector<int>& sizes, std::int32_t maxFrames, bool inPlace) {
        reseedRuntime(3);
        auto processor = preparedProcessor(44100.0f, maxFrames);
        return runBlocks(*processor, in, splitInto(in.frames(), sizes, changes), inPlace);
    };
    const Stereo<Sample> reference = render({40000}, 40000, false);
    // Several entries pass blocks longer than the prepared maximum, such as 40000 frames with a
    // longest block of 7, and one includes blocks of no frames.
    const struct {
        std::vector<int> sizes;
        std::int32_t maxFrames;
        bool inPlace;
    } splits[] = {{{512}, 512, false},         {{1}, 1, false},   {{37, 1, 700, 0, 64}, 64, true}, {{4096}, 100, true},
                  {{8192, 333}, 10000, false}, {{40000}, 7, true}};
    for (const auto& split : splits) {
        SCOPED_TRACE(testing::Message() << split.sizes.size() << " sizes, longest block " << split.maxFrames);
        EXPECT_TRUE(sameBitsIn(render(split.sizes, split.maxFrames, split.inPlace), reference));
    }
}

TYPED_TEST(EffectProcessorPaths, ChangesTakeTheirClampedOffsets)
{
    using Sample = TypeParam;
    const Stereo<Sample> in = noise<Sample>(2000, 5);
    // What each list must sound like: the same values at the offsets the processor clamps them to.
    const struct {
        std::vector<ParameterChange> given;
        std::vector<TimedChange> heard;
    } cases[] = {
        {{{-50, 0, 0.9}}, {{0, 0, 0.9}}},                                     // before the block: at its start
        {{{300, 0, 0.9}, {100, 1, 0.3}}, {{300, 0, 0.9}, {300, 1, 0.3}}},     // out of order: at the previous offset
        {{{1000, 0, 0.9}}, {{1000, 0, 0.9}}},                                 // at the block's end: from the next call
        {{{5000, 0, 0.9}, {200, 1, 0.3}}, {{1000, 0, 0.9}, {1000, 1, 0.3}}},  // past it, and all after it
        {{{200, 7, 0.9}, {200, -3, 0.2}}, {}},                                // no such parameter
    };
    for (const auto& c : cases) {
        reseedRuntime(8);
        auto processor = preparedProcessor(44100.0f, 256);
        // The changes belong to the first of two blocks of 1000 frames. One clamped to 1000
        // therefore has no frame left in its own block and shows only in the second, which brings
        // no changes itself.
        const Stereo<Sample> given = runBlocks(*processor, in, {{1000, c.given}, {1000, {}}});
        reseedRuntime(8);
        auto reference = preparedProcessor(44100.0f, 256);
        // The reference is cut every 250 frames instead, so its changes reach the processor by
        // other block offsets: frame 300, for one, is no longer 300 frames into a block.
        EXPECT_TRUE(sameBitsIn(given, runBlocks(*reference, in, splitInto(in.frames(), {250}, c.heard))));
    }
}

// Every bypassed sample is the input's, bit for bit, but for a subnormal one, which becomes a zero
// of its sign.
TYPED_TEST(EffectProcessorPaths, BypassGivesTheInputBitForBitInPlaceAndApart)
{
    using Sample = TypeParam;
    using Limits = std::numeric_limits<Sample>;
    Stereo<Sample> in = noise<Sample>(6000, 6);
    // One step below the smallest normal number. With Limits::min() in the table it pins both
    // sides of the border between flushed and kept.
    const Sample largestSubnormal = std::nextafter(Limits::min(), Sample{0});
    const struct {
        Sample given, heard;
    } special[] = {
        {0, 0},
        {-Sample{0}, -Sample{0}},
        {Limits::denorm_min(), 0},
        {-Limits::denorm_min(), -Sample{0}},
        {largestSubnormal, 0},
        {-largestSubnormal, -Sample{0}},
        {Limits::min(), Limits::min()},
        {-Limits::min(), -Limits::min()},
        {Limits::infinity(), Limits::infinity()},
        {-Limits::infinity(), -Limits::infinity()},
        {Limits::quiet_NaN(), Limits::quiet_NaN()},
        {Limits::max(), Limits::max()},
        {static_cast<Sample>(1e-30), static_cast<Sample>(1e-30)},
    };
    // Starts as a copy of the input, so outside the special samples the input itself is expected.
    Stereo<Sample> heard = in;
    // The samples go to frames 3000 to 3012 on the left and to every third frame from 4000 to 4036
    // on the right, long after the fade, and never in both channels at one frame.
    for (std::size_t i = 0; i < std::size(special); ++i) {
        in.left[3000 + i] = in.right[4000 + 3 * i] = special[i].given;
        heard.left[3000 + i] = heard.right[4000 + 3 * i] = special[i].heard;
    }
    for (bool inPlace : {false, true}) {
        auto processor = preparedProcessor(48000.0f, 512);
        // Switched on before the first block, yet the fade still runs from frame 0. Only a restart
        // skips it, as the last test of this file shows.
        processor->setBypass(true);
        const Stereo<Sample> out = runBlocks(*processor, in, splitInto(in.frames(), {512, 100}, {}), inPlace);
        const std::size_t fade = static_cast<std::size_t>(processor->bypassFadeFrames());
        EXPECT_EQ(fade, 240u);  // 5 ms
        // Over the first 239 frames something must differ from the input, which proves that a fade
        // took place. The last frame of the fade, 239, is already the input alone, so the
        // comparison after this one starts there.
        EXPECT_FALSE(sameBitsIn(out, in, 0, fade - 1));
        EXPECT_TRUE(sameBitsIn(out, heard, fade - 1)) << inPlace;
    }
}

// Through the fades both ways, and held: no output sample of the bypass is subnormal, whatever
// the input; once the engine is heard alone again, its output is the unbypassed engine's.
TYPED_TEST(EffectProcessorPaths, NoBypassOrFadeSampleIsSubnormal)
{
    using Sample = TypeParam;
    using Limits = std::numeric_limits<Sample>;
    Stereo<Sample> in(4000);
    for (std::size_t i = 0; i < in.frames(); ++i) {
        // Subnormal input throughout, of both signs and many sizes, now and then a louder one.
        const Sample tiny = Limits::denorm_min() * static_cast<Sample>(1 + i % 977);
        in.left[i] = i % 3 == 0 ? -tiny : tiny;
        in.right[i] = i % 101 == 0 ? static_cast<Sample>(0.25) : -tiny;
    }
    // The switch at 1600 comes 100 frames into a fade of 221, so a reversed fade is covered
    // besides two complete ones and two held stretches.
    const std::vector<TimedChange> switches = {
        {100, kBypassIndex, 1.0}, {1500, kBypassIndex, 0.0}, {1600, kBypassIndex, 1.0}, {3000, kBypassIndex, 0.0}};
    reseedRuntime(14);
    auto processor = preparedProcessor(44100.0f, 256);
    const Stereo<Sample> out = runBlocks(*processor, in, splitInto(in.frames(), {256, 77}, switches));
    reseedRuntime(14);
    auto plain = preparedProcessor(44100.0f, 256);
    const Stereo<Sample> engine = runBlocks(*plain, in, splitInto(in.frames(), {256, 77}, {}));
    const std::size_t fade = static_cast<std::size_t>(processor->bypassFadeFrames());
    std::size_t flushed = 0;
    for (std::size_t i = 0; i < in.frames(); ++i) {
        for (const std::vector<Sample>* channel : {&out.left, &out.right}) {
            const Sample v = (*channel)[i];
            EXPECT_FALSE(v != 0 && std::fabs(v) < Limits::min()) << "frame " << i;
        }
        // Counts frames where the bypass holds and the left output is zero. With a fade of 221
        // that is frames 321 to 1499, 1179 in all, and the left input is subnormal in each, so the
        // count must exceed 1000. Without it, the check above could pass on input that had nothing
        // to flush.
        if (i >= 100 + fade && i < 1500 && out.left[i] == 0) ++flushed;
    }
    EXPECT_GT(flushed, 1000u) << "the held bypass had subnormal input to flush";
    EXPECT_TRUE(sameBitsIn(slice(out, 0, 100), slice(engine, 0, 100)));
    // The bypassed stretches must leave no trace in the engine: from frame 3221 on, its output
    // matches that of a processor that was never bypassed.
    EXPECT_TRUE(sameBitsIn(slice(out, 3000 + fade, in.frames()), slice(engine, 3000 + fade, in.frames())));
}

TYPED_TEST(EffectProcessorPaths, TheTailIsCurrentWhenTheBypassEnds)
{
    using Sample = TypeParam;
    const Stereo<Sample> in = noise<Sample>(30000, 7);
    reseedRuntime(12);
    auto plain = preparedProcessor(44100.0f, 512);
    const Stereo<Sample> unbypassed = runBlocks(*plain, in, splitInto(in.frames(), {512}, {{0, 0, 0.8}}));

    reseedRuntime(12);
    auto processor = preparedProcessor(44100.0f, 300);
    // The two runs differ in longest block and in split as well, so this test also leans on the
    // output not depending on either.
    const std::size_t on = 7001, off = 19999, fade = static_cast<std::size_t>(processor->bypassFadeFrames());
    EXPECT_EQ(fade, 221u);  // 5 ms at 44100 Hz, rounded
    const Stereo<Sample> out = runBlocks(*processor, in,
                                         splitInto(in.frames(), {333, 1024},
                                                   {{0, 0, 0.8},
                                                    {static_cast<std::int64_t>(on), kBypassIndex, 1.0},
                                                    {static_cast<std::int64_t>(off), kBypassIndex, 0.0}}));
    // The engine ran on the same input throughout: before the bypass and once the fade back is
    // over, the output is the unbypassed run's; in between, the input, after the fade to it.
    EXPECT_TRUE(sameBitsIn(out, unbypassed, 0, on));
    // The last frame of a fade already holds its target alone, hence the - 1: the input is heard
    // from frame 7221 to 19998, and the engine again from 20219.
    EXPECT_TRUE(sameBitsIn(out, in, on + fade - 1, off));
    EXPECT_TRUE(sameBitsIn(out, unbypassed, off + fade - 1));
    // Halfway through each fade, at frames 7111 and 20109, the output must be neither signal, or a
    // hard switch would pass the comparisons above.
    for (std::size_t mid : {on + fade / 2, off + fade / 2}) {
        EXPECT_NE(out.left[mid], unbypassed.left[mid]);
        EXPECT_NE(out.left[mid], in.left[mid]);
    }
}

TYPED_TEST(EffectProcessorPaths, EachSwitchFadesWithoutAJump)
{
    using Sample = TypeParam;
    const float rate = 44100.0f;
    const Stereo<Sample> in = sine<Sample>(40000, 441.0, rate);
    reseedRuntime(14);
    auto plainProcessor = preparedProcessor(rate, 512);
    // Gives the engine's output a distance from the input; without one there would be nothing to
    // fade between.
    plainProcessor->core().setParameter(indexOf(ParameterId::dryWet), 0.7f);
    const Stereo<Sample> reverb = runBlocks(*plainProcessor, in, splitInto(in.frames(), {512}, {}));

    reseedRuntime(14);
    auto processor = preparedProcessor(rate, 512);
    processor->core().setParameter(indexOf(ParameterId::dryWet), 0.7f);
    const std::vector<std::int64_t> switches = {10000, 15000, 15100, 30000};  // on, off, on again mid-fade, off
    std::vector<TimedChange> changes;
    // Even positions switch the bypass on and odd ones off, so the list of switches must keep
    // alternating, starting with on.
    for (std::size_t k = 0; k < switches.size(); ++k) changes.push_back({switches[k], kBypassIndex, k % 2 ? 0.0 : 1.0});
    const Stereo<Sample> out = runBlocks(*processor, in, splitInto(in.frames(), {512}, changes));

    // The largest difference between neighbouring samples from `from` up to but not including
    // `to`. It is worked out in double, so that float rounding does not add to it.
    const auto largestStep = [](const std::vector<Sample>& s, std::size_t from, std::size_t to) {
        double step = 0.0;
        for (std::size_t i = from; i + 1 < to; ++i)
            step = std::max(step, std::fabs(static_cast<double>(s[i + 1]) - static_cast<double>(s[i])));
        return step;
    };
    const std::size_t fade = static_cast<std::size_t>(processor->bypassFadeFrames());
    for (std::int64_t at : switches) {
        // The window reaches 50 frames beyond the fade on both sides, so a jump at its first or
        // last frame counts too. For the switch at 10000 it runs from 9950 to 10270. The window at
        // 15000 also takes in the switch back at 15100.
        const std::size_t from = static_cast<std::size_t>(at) - 50, to = static_cast<std::size_t>(at) + fade + 50;
        for (const auto& [output, input, processed] :
             {std::tuple{&out.left, &in.left, &reverb.left}, std::tuple{&out.right, &in.right, &reverb.right}}) {
            double apart = 0.0;  // between the two signals faded
            for (std::size_t i = from; i < to; ++i)
                apart =
                    std::max(apart, std::fabs(static_cast<double>((*input)[i]) - static_cast<double>((*processed)[i])));
            // Taken over the same window, as both signals have steps of their own that the fade
            // does not cause.
            const double own = std::max(largestStep(*input, from, to), largestStep(*processed, from, to));
            const double step = largestStep(*output, from, to);
            SCOPED_TRACE(testing::Message() << "switch at " << at << ": step " << step << ", the signals' own " << own
                                            << ", apart by " << apart);
            // A fade of n frames adds at most 1/n of the distance between the two to any step; a
            // hard switch would jump by up to that distance.
            EXPECT_LE(step, own + apart / static_cast<double>(fade) + 1e-6);
            // Keeps the bound above from passing idly: the signals must lie at least ten times
            // further apart than whatever the fade adds to a step. At a distance of 0.4 the fade
            // may add about 0.0018.
            EXPECT_GT(apart, 10.0 * (step - own));
        }
    }
}

TYPED_TEST(EffectProcessorPaths, RefusedCallsTouchNoBufferAndNoEngineStateButApplyTheirChanges)
{
    using Sample = TypeParam;
    const Stereo<Sample> in = noise<Sample>(1000, 2);
    reseedRuntime(4);
    auto reference = preparedProcessor(44100.0f, 512);
    reference->core().setParameter(0, 0.9f);
    const Stereo<Sample> expected = runBlocks(*reference, in, {{1000, {}}});

    Stereo<Sample> out(1000);
    const Sample* inputs[] = {in.left.data(), in.right.data()};
    Sample* outputs[] = {out.left.data(), out.right.data()};
    const Sample* oneInputMissing[] = {in.left.data(), nullptr};
    Sample* oneOutputMissing[] = {nullptr, out.right.data()};
    // Zero or negative frames are accepted even with null buffers or before prepare, as there is
    // nothing to process. With 64 frames, a missing array, one missing channel or a missing
    // prepare is each enough to be refused.
    const struct {
        const Sample* const* inputs;
        Sample* const* outputs;
        std::int32_t frames;
        bool prepare;
        bool accepted;
    } calls[] = {
        {nullptr, nullptr, 0, true, true},           {nullptr, nullptr, -5, true, true},
        {inputs, outputs, 0, false, true},           {inputs, outputs, 64, false, false},
        {nullptr, outputs, 64, true, false},         {inputs, nullptr, 64, true, false},
        {oneInputMissing, outputs, 64, true, false}, {inputs, oneOutputMissing, 64, true, false},
    };
    for (const auto& call : calls) {
        reseedRuntime(4);
        auto owned = std::make_unique<EffectProcessor>();
        EffectProcessor& processor = *owned;
        if (call.prepare) {
            ASSERT_TRUE(processor.prepare(44100.0f, 512));
        }
        EXPECT_EQ(processor.prepared(), call.prepare);
        // A value filled in beforehand shows any write, even of silence, which a zeroed buffer
        // would hide.
        std::fill(out.left.begin(), out.left.end(), Sample(7));
        std::fill(out.right.begin(), out.right.end(), Sample(7));
        // The bypass goes on and off again within one call that processes no frames. It must end
        // off and leave no fade pending, or the next block would differ from the reference at its
        // start.
        ChangeList changes({{10, 0, 0.9}, {20, kBypassIndex, 1.0}, {30, kBypassIndex, 0.0}});
        EXPECT_EQ(processor.process<Sample>(call.inputs, call.outputs, call.frames, &changes), call.accepted);
        EXPECT_EQ(processor.core().parameter(0), 0.9f);
        EXPECT_FALSE(processor.bypass());
        EXPECT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](Sample s) { return s == Sample(7); }));
        EXPECT_TRUE(std::all_of(out.right.begin(), out.right.end(), [](Sample s) { return s == Sample(7); }));
        // The engine is where it was: the next block is the first it hears.
        if (!call.prepare) {
            // The value 0.9 was applied before this prepare and has to survive it, as the
            // reference was set to 0.9 too.
            ASSERT_TRUE(processor.prepare(44100.0f, 512));
        }
        // The call's 1000 frames exceed the prepared 512, and it is accepted all the same.
        EXPECT_TRUE(processor.process<Sample>(inputs, outputs, 1000, nullptr));
        EXPECT_TRUE(sameBitsIn(out, expected));
    }
}

TEST(EffectProcessor, PreparedAgainOrRefusedItKeepsItsEngineAndTakesTheNewRate)
{
    const Stereo<float> in = noise<float>(6000, 3);
    reseedRuntime(5);
    auto reference = preparedProcessor(48000.0f, 4096);
    const Stereo<float> expected = runBlocks(*reference, in, splitInto(in.frames(), {3000}, {}));

    reseedRuntime(5);
    auto owned = std::make_unique<EffectProcessor>();
    EffectProcessor& processor = *owned;
    EXPECT_FALSE(processor.prepare(44100.0f, 0));
    EXPECT_FALSE(processor.prepare(44100.0f, -1));
    EXPECT_FALSE(processor.prepared());
    // Prepared twice in a row before any sound, so only the second rate may count: the fade must
    // be 240 frames, 5 ms at 48000 Hz, and not the 110 or so of 22050 Hz.
    ASSERT_TRUE(processor.prepare(22050.0f, 64));
    ASSERT_TRUE(processor.prepare(48000.0f, 256));
    EXPECT_EQ(processor.bypassFadeFrames(), 240);
    Stereo<float> first = runBlocks(processor, slice(in, 0, 3000), {{3000, {}}});
    // Had the refused call taken its rate, the second half of the signal would come out at 96000
    // Hz and differ from the reference.
    EXPECT_FALSE(processor.prepare(96000.0f, 0));  // refused: changes nothing
    EXPECT_TRUE(processor.prepare(48000.0f, std::numeric_limits<std::int32_t>::max()));
    // The second half continues the first across a new prepare at the same rate. It matches the
    // uninterrupted reference only if the engine's state, tail included, is carried over.
    append(first, runBlocks(processor, slice(in, 3000, 6000), {{3000, {}}}));
    EXPECT_TRUE(sameBitsIn(first, expected));
}

TEST(EffectProcessor, ValuesAreStoredAsGivenAndTheBypassIsNotATableParameter)
{
    auto owned = std::make_unique<EffectProcessor>();
    EffectProcessor& processor = *owned;
    const float defaults[] = {0.5f, 1.0f, 1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(processor.core().parameter(i), defaults[i]);
    EXPECT_EQ(processor.core().values(), kDefaultParameterValues);
    EXPECT_FALSE(processor.bypass());
    EXPECT_FALSE(processor.prepared());

    // Values outside [0, 1] are kept, not clamped, as the list compared below shows. The 0 in
    // front is the offset, which plays no part when a change is applied directly.
    processor.apply({0, 1, 1.5});
    processor.apply({0, 2, -0.25});
    processor.apply({0, 3, 0.1});  // the float nearest, as VST 2.4 receives it
    processor.apply({0, 0, -1e300});
    processor.apply({0, 7, 0.3});
    // An index outside the table is ignored on setting and reads back as 0, on both sides of the
    // table. Index 5 is the first past its end.
    processor.core().setParameter(-1, 0.3f);
    processor.core().setParameter(5, 0.3f);
    EXPECT_EQ(processor.core().values(),
              (ParameterValues{-std::numeric_limits<float>::infinity(), 1.5f, -0.25f, 0.1f, 1.0f}));
    EXPECT_EQ(processor.core().parameter(5), 0.0f);
    EXPECT_EQ(processor.core().parameter(-1), 0.0f);
    processor.apply({0, 4, 3.4028235e38});  // beyond FLT_MAX by less than half a step: rounds to it
    EXPECT_EQ(processor.core().parameter(4), std::numeric_limits<float>::max());

    // The border is 0.5, which itself means on. The first four values switch the bypass to and
    // fro, so each of them has to take effect to pass.
    const struct {
        double value;
        bool on;
    } bypasses[] = {
        {1.0, true}, {0.49, false}, {0.5, true}, {0.0, false}, {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& [value, on] : bypasses) {
        processor.apply({0, kBypassIndex, value});
        EXPECT_EQ(processor.bypass(), on) << value;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(processor.core().parameter(i), processor.core().values()[static_cast<std::size_t>(i)]);

    // The tail at the values and the rate it holds: 44100 Hz until prepared.
    processor.apply({0, 0, 0.25});
    // Parameters 0 and 4 still hold the extreme values from above, so ordinary ones are put back
    // before the tail is asked for; the other three stay as they were set.
    processor.apply({0, 4, 1.0});
    EXPECT_EQ(processor.core().tailFrames(), tailLengthFrames(processor.core().values(), 44100.0f));
    ASSERT_TRUE(processor.prepare(96000.0f, 64));
    EXPECT_EQ(processor.core().tailFrames(), tailLengthFrames(processor.core().values(), 96000.0f));
    // At 1.0 this parameter gives a tail without end, which is reported as a marker value rather
    // than as a number of frames.
    processor.core().setParameter(0, 1.0f);
    EXPECT_EQ(processor.core().tailFrames(), kEndlessTail);
}

TYPED_TEST(EffectProcessorPaths, RestartClearsTheTailAndFinishesAnyFade)
{
    using Sample = TypeParam;
    const Stereo<Sample> in = noise<Sample>(8000, 11);
    const Stereo<Sample> hit = impulse<Sample>(8000);
    const ParameterValues values = withValues({{ParameterId::replace, 0.7f},
                                               {ParameterId::derez, 0.8f},
                                               {ParameterId::filter, 0.9f},
                                               {ParameterId::wider, 0.2f},
                                               {ParameterId::dryWet, 0.6f}});

    reseedRuntime(21);
    auto processor = preparedProcessor(44100.0f, 512);
    for (int i = 0; i < 5; ++i) processor->core().setParameter(i, values[static_cast<std::size_t>(i)]);
    runBlocks(*processor, in, splitInto(in.frames(), {512}, {}));
    // Comes after 8000 frames of noise, so there is a tail to clear. The parameter values stay, as
    // the engine below is given the same ones again for the impulse.
    processor->restart();
    const Stereo<Sample> afterRestart = runBlocks(*processor, hit, splitInto(hit.frames(), {512}, {}));

    // The engine alone: the same frames, then its own fresh start, whose noise runs on.
    reseedRuntime(21);
    auto engine = std::make_unique<EngineState>();
    engine->initialise();
    // The output is dropped; the call is there to bring the engine to the state the processor had
    // before its restart. It takes all 8000 frames at once where the processor took blocks of 512.
    processBlock(*engine, values, 44100.0f, in);
    engine->restart();
    EXPECT_TRUE(sameBitsIn(afterRestart, processBlock(*engine, values, 44100.0f, hit)));

    // A restart while the bypass holds leaves no fade to run: the input from the first frame on.
    processor->setBypass(true);
    // The order matters: setBypass starts a fade and the restart ends it. The other way round, the
    // first 5 ms would still be a mix.
    processor->restart();
    EXPECT_TRUE(sameBitsIn(runBlocks(*processor, in, {{8000, {}}}), in));
}

}  // namespace mistvale::tests
