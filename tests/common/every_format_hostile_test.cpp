// What a misbehaving host or upstream plug-in can hand an instance of this program's format: any
// value for a parameter, any sample as input, calls of no frames and calls of a million. However
// hostile the value, an instance sounds as the engine given the float the VST 2.4 setParameter
// would get, and once the host is back to sane values it sounds again as an instance does:
// finite, bounded, and quiet after the tail dies. A program of its own, kept out of the valgrind
// runs (it renders many minutes of audio).
#include "dsp/chosen_values.h"
#include "tests/common/format_suite.h"
#include "tests/support/output_bounds.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

namespace mistvale::tests {

class HostileCalls : public FormatCase {};
class HostileDoubles : public FormatCase {};
MISTVALE_FOR_EVERY_FORMAT(HostileCalls, nullptr);
MISTVALE_FOR_EVERY_FORMAT(HostileDoubles, &FormatOffers::doublePath);

namespace {

constexpr double kRate = 44100.0;
constexpr double kMinus60dB = 0.001;
constexpr std::size_t kSilenceFrames = 10 * 44100;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kSubnormal = std::numeric_limits<float>::denorm_min() * 4096.0f;

const struct {
    const char* name;
    float value;
} kHostileValues[] = {
    {"NaN", kNaN}, {"+inf", kInf}, {"-inf", -kInf}, {"+1e30", 1e30f},          {"-1e30", -1e30f},
    {"-1", -1.0f}, {"2", 2.0f},    {"1000", 1000},  {"subnormal", kSubnormal},
};

struct Recovery {
    bool finiteAndBounded = true;
    double peak = 0;     // largest magnitude once the defaults are back
    double seconds = 0;  // until the output stays below -60 dBFS
};

// Feeds 10 s of silence and measures what comes out.
template <typename Sample>
Recovery silenceAfterwards(InstanceUnderTest& plugin, const FormatOffers& offers)
{
    const Stereo<Sample> out = runThrough(plugin, offers, Stereo<Sample>(kSilenceFrames));
    Recovery r;
    std::size_t lastLoud = 0;
    for (std::size_t i = 0; i < out.frames(); ++i) {
        for (double v : {static_cast<double>(out.left[i]), static_cast<double>(out.right[i])}) {
            const double magnitude = std::fabs(v);
            if (!(magnitude <= kSaturationCeiling + kDitherAllowance)) r.finiteAndBounded = false;
            if (!(magnitude < kMinus60dB)) lastLoud = i + 1;
            if (magnitude > r.peak || magnitude != magnitude) r.peak = magnitude;
        }
    }
    r.seconds = static_cast<double>(lastLoud) / kRate;
    return r;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string figures(const Recovery& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "peak %.4f, below -60 dBFS after %.3f s", r.peak, r.seconds);
    return text;
}

}  // namespace

// 1 s of noise with one parameter at a hostile value, the default written back, then 10 s of
// silence.
TEST_P(HostileCalls, EveryParameterAtEveryHostileValueRecovers)
{
    for (int index = 0; index < kParameterCount; ++index) {
        for (const auto& hostile : kHostileValues) {
            SCOPED_TRACE(std::string(kParameters[index].name) + " = " + hostile.name);
            onEveryPath(offers(), [&](auto sample) {
                using Sample = decltype(sample);
                auto plugin = format().create();
                ASSERT_TRUE(plugin->start(kRate, 4096));
                plugin->set(index, hostile.value);
                EXPECT_TRUE(sameBits(static_cast<float>(plugin->get(index)), hostile.value)) << "stored as given";
                runThrough(*plugin, offers(), noise<Sample>(44100, 21));
                plugin->set(index, kParameters[index].defaultValue);
                const Recovery r = silenceAfterwards<Sample>(*plugin, offers());
                std::printf("%s %-8s %-10s %s: %s\n", format().name(), kParameters[index].name, hostile.name,
                            sizeof(Sample) == 4 ? "float" : "double", figures(r).c_str());
                EXPECT_TRUE(r.finiteAndBounded) << figures(r);
                EXPECT_LT(r.seconds, 10.0);
            });
        }
    }
}

// A double input far beyond any float, then silence. (A finite input near the float range leaves
// a saturated tail that takes half a minute to fall 60 dB, as any tail of that level would.)
TEST_P(HostileDoubles, HugeDoubleInputRecovers)
{
    for (double magnitude : {1e307, 3e306, static_cast<double>(FLT_MAX) * 2.0}) {
        SCOPED_TRACE(magnitude);
        auto plugin = format().create();
        ASSERT_TRUE(plugin->start(kRate, 4096));
        Stereo<double> in = noise<double>(44100, 22);
        for (auto* channel : {&in.left, &in.right})
            for (double& v : *channel) v = v < 0 ? -magnitude : magnitude;
        runThrough(*plugin, offers(), in);
        const Recovery r = silenceAfterwards<double>(*plugin, offers());
        std::printf("%s input +-%g double: %s\n", format().name(), magnitude, figures(r).c_str());
        EXPECT_TRUE(r.finiteAndBounded) << figures(r);
        EXPECT_LT(r.seconds, 10.0);
    }
}

// Out-of-range and non-finite values, between calls and (where the format takes them) at a
// frame of one, to one parameter or to all at once: the sound is the engine's given the float a
// VST 2.4 host would hand setParameter for the value (a double beyond the float range is the
// infinity it rounds to), and so is the recovery once the value is back to its default.
TEST_P(HostileCalls, HostileValuesSoundAsTheEngineGivenTheSameFloat)
{
    const double given[] = {std::nan(""), HUGE_VAL, -HUGE_VAL,    1e300,  -1e39,        1e30,
                            -1.0,         2.0,      1000.0,       1e-320, -0.0,         -0.25,
                            1.75,         FLT_MAX,  FLT_TRUE_MIN, 3.5e38, -3.4028235e38};
    const Stereo<float> in = noise<float>(4096, 21);
    for (double value : given) {
        for (int target = 0; target <= kParameterCount; ++target) {  // kParameterCount: all at once
            SCOPED_TRACE((target == kParameterCount ? std::string("all") : kParameters[target].name) + " at " +
                         std::to_string(value));
            for (bool withinACall : {false, true}) {
                if (withinACall && !offers().changesWithinACall) continue;
                Twin t = startedTwin(format(), 9, kRate, 1024);
                std::vector<FrameChange> changes;
                for (int i = 0; i < kParameterCount; ++i) {
                    if (target != kParameterCount && i != target) continue;
                    if (withinACall)
                        changes.push_back({0, i, value});
                    else
                        t.plugin->set(i, value);
                }
                ParameterValues heard = kDefaultParameterValues;
                for (int i = 0; i < kParameterCount; ++i)
                    if (target == kParameterCount || i == target)
                        heard[static_cast<std::size_t>(i)] = narrowToFloat(value);
                for (int i = 0; i < kParameterCount; ++i)
                    if (target == kParameterCount || i == target)
                        changes.push_back({2048, i, kParameters[i].defaultValue});
                std::vector<FrameChange> back(changes.end() - (target == kParameterCount ? kParameterCount : 1),
                                              changes.end());
                EXPECT_TRUE(sameBits(runThrough(*t.plugin, offers(), in, {1024}, changes),
                                     runEngine(*t.engine, heard, kRate, in, back)));
            }
        }
    }
}

// "Replace" alone sets the loop gain: any value outside [0, 1] sounds exactly as the nearest
// end of the range (a NaN as 0), on every path, while the host reads back what it wrote.
TEST_P(HostileCalls, ReplaceOutsideTheRangeSoundsAsTheNearestEnd)
{
    const struct {
        float written;
        float heard;
    } cases[] = {{kNaN, 0.0f}, {kInf, 1.0f}, {-kInf, 0.0f}, {1e30f, 1.0f},           {-1e30f, 0.0f},
                 {-1, 0.0f},   {2, 1.0f},    {1000, 1.0f},  {kSubnormal, kSubnormal}};
    const int replace = indexOf(ParameterId::replace);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        onEveryPath(offers(), [&](auto sample) {
            using Sample = decltype(sample);
            Twin t = startedTwin(format(), 31);
            t.plugin->set(replace, c.written);
            const Stereo<Sample> in = noise<Sample>(8192, 23);
            EXPECT_TRUE(sameBits(runThrough(*t.plugin, offers(), in),
                                 runEngine(*t.engine, withValues({{ParameterId::replace, c.heard}}), kRate, in)));
            EXPECT_TRUE(sameBits(static_cast<float>(t.plugin->get(replace)), c.written));
        });
    }
}

// The other four are taken as they are: out-of-range values give what the formulas give, bit
// for bit. "Wider" outside [0, 1] blends beyond the four grids' corners, and "Derez" enters its
// clock squared, so -0.5 runs it as 0.5 does; neither sounds as the nearest end of the range.
// (Far outside, "Derez" meets the clock's own limits of one step in 1 and in 10000 frames.)
TEST_P(HostileCalls, OutOfRangeWiderAndDerezKeepTheirFormulas)
{
    const struct {
        ParameterId id;
        float value;
        float rangeEnd;
        bool soundsAsRangeEnd;
    } cases[] = {{ParameterId::wider, 2.0f, 1.0f, false},    {ParameterId::wider, -1.0f, 0.0f, false},
                 {ParameterId::wider, 1000.0f, 1.0f, false}, {ParameterId::wider, 1.5f, 1.0f, false},
                 {ParameterId::derez, -0.5f, 0.0f, false},   {ParameterId::derez, 2.0f, 1.0f, true},
                 {ParameterId::derez, 1e30f, 1.0f, true},    {ParameterId::derez, kNaN, 0.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(parameterInfo(c.id).name) + " = " + std::to_string(c.value));
        // A long tail, so that the grids' outputs dominate what is heard.
        const ParameterValues asWritten = withValues({{ParameterId::replace, 0.9f}, {c.id, c.value}});
        const ParameterValues atRangeEnd = withValues({{ParameterId::replace, 0.9f}, {c.id, c.rangeEnd}});
        onEveryPath(offers(), [&](auto sample) {
            using Sample = decltype(sample);
            Twin t = startedTwin(format(), 32);
            auto clamped = seededEngine(t.engine->noiseStateL, t.engine->noiseStateR);
            setAll(*t.plugin, asWritten);
            const Stereo<Sample> in = noise<Sample>(16384, 25);
            const Stereo<Sample> out = runThrough(*t.plugin, offers(), in);
            EXPECT_TRUE(sameBits(out, runEngine(*t.engine, asWritten, kRate, in)));
            EXPECT_EQ(sameBits(out, runEngine(*clamped, atRangeEnd, kRate, in)), c.soundsAsRangeEnd);
        });
    }
}

// A call of a million frames, however long the host said a call would be, is heard as one block
// of the engine.
TEST_P(HostileCalls, AMillionFramesInOneCallSoundAsTheEngineInOneBlock)
{
    Twin t = startedTwin(format(), 4, 48000.0, 512);
    const Stereo<float> in = noise<float>(1 << 20, 5);
    EXPECT_TRUE(sameBits(runThrough(*t.plugin, offers(), in, {1 << 20}),
                         runEngine(*t.engine, kDefaultParameterValues, 48000.0, in)));
}

// A call of no frames (or, where the format counts them signed, fewer) touches no buffer, and the
// changes it carries hold from the next frame on, as changes between calls do.
TEST_P(HostileCalls, AnEmptyCallTouchesNoBufferAndTakesItsChanges)
{
    onEveryPath(offers(), [&](auto sample) {
        using Sample = decltype(sample);
        const Stereo<Sample> in = noise<Sample>(1000, 4), after = noise<Sample>(2048, 5);
        Twin a = startedTwin(format(), 11), b = startedTwin(format(), 11);
        runThrough(*a.plugin, offers(), in);
        runThrough(*b.plugin, offers(), in);
        const auto changes =
            a.plugin->prepare({{0, indexOf(ParameterId::replace), 0.9}, {7, indexOf(ParameterId::wider), 0.6}});
        Stereo<Sample> marked(8);
        std::fill(marked.left.begin(), marked.left.end(), Sample{3});
        std::fill(marked.right.begin(), marked.right.end(), Sample{3});
        Sample* buffers[] = {marked.left.data(), marked.right.data()};
        for (std::int32_t frames : offers().emptyCalls) {
            SCOPED_TRACE(frames);
            a.plugin->process(buffers, buffers, frames, changes.get());
            EXPECT_EQ(marked.left, std::vector<Sample>(8, Sample{3}));
            EXPECT_EQ(marked.right, std::vector<Sample>(8, Sample{3}));
        }
        b.plugin->set(indexOf(ParameterId::replace), 0.9);
        b.plugin->set(indexOf(ParameterId::wider), 0.6);
        EXPECT_TRUE(sameBits(runThrough(*a.plugin, offers(), after), runThrough(*b.plugin, offers(), after)));
    });
}

// A NaN or an infinity in the input is taken as silence: it poisons neither the frame nor the tail.
TEST_P(HostileCalls, NonFiniteInputDoesNotPoisonTheReverb)
{
    onEveryPath(offers(), [&](auto sample) {
        using Sample = decltype(sample);
        const Sample nan = std::numeric_limits<Sample>::quiet_NaN(), inf = std::numeric_limits<Sample>::infinity();
        Stereo<Sample> clean = noise<Sample>(2048, 17), poisoned = clean;
        for (std::size_t at : {0u, 1u, 100u, 2047u}) {
            poisoned.left[at] = at % 2 ? nan : inf;
            poisoned.right[at] = -inf;
            clean.left[at] = clean.right[at] = 0;
        }
        Twin a = startedTwin(format(), 18), b = startedTwin(format(), 18);
        EXPECT_TRUE(sameBits(runThrough(*a.plugin, offers(), poisoned), runThrough(*b.plugin, offers(), clean)));
        const Stereo<Sample> after = noise<Sample>(48000, 19);
        const Stereo<Sample> outA = runThrough(*a.plugin, offers(), after);
        EXPECT_TRUE(sameBits(outA, runThrough(*b.plugin, offers(), after)));
        for (Sample v : outA.left) ASSERT_TRUE(std::isfinite(v));
    });
}

}  // namespace mistvale::tests
