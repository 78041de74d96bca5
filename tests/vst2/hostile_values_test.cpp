// What a misbehaving host or upstream plug-in can hand an instance: any float as a parameter,
// any double as input. However hostile the value, once the host is back to sane values the
// instance must sound again as an instance does: finite, bounded, and quiet after the tail dies.
#include "dsp/parameters.h"
#include "tests/support/engine_harness.h"
#include "tests/support/output_bounds.h"
#include "tests/support/plugin_under_test.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

constexpr int kRate = 44100;
constexpr double kMinus60dB = 0.001;
constexpr int kSilenceFrames = 10 * kRate;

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
Recovery silenceAfterwards(HostedEffect& effect)
{
    const Stereo<Sample> out = run(effect, Stereo<Sample>(kSilenceFrames));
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

// 1 s of noise with one parameter at a hostile value, the default written back, then silence.
template <typename Sample>
Recovery afterHostileParameter(VstInt32 index, float value)
{
    auto effect = newInstance();
    effect->resume();
    effect->setParameter(index, value);
    EXPECT_TRUE(sameBits(effect->getParameter(index), value)) << "stored as given";
    run(*effect, noise<Sample>(kRate, 21));
    effect->setParameter(index, kParameters[index].defaultValue);
    return silenceAfterwards<Sample>(*effect);
}

std::string figures(const Recovery& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "peak %.4f, below -60 dBFS after %.3f s", r.peak, r.seconds);
    return text;
}

}  // namespace

TEST(HostileValues, EveryParameterAtEveryHostileValueRecoversOnBothPaths)
{
    for (VstInt32 index = 0; index < kParameterCount; ++index) {
        for (const auto& hostile : kHostileValues) {
            SCOPED_TRACE(std::string(kParameters[index].name) + " = " + hostile.name);
            const Recovery f = afterHostileParameter<float>(index, hostile.value);
            const Recovery d = afterHostileParameter<double>(index, hostile.value);
            std::printf("%-8s %-10s float: %s; double: %s\n", kParameters[index].name, hostile.name, figures(f).c_str(),
                        figures(d).c_str());
            EXPECT_TRUE(f.finiteAndBounded) << "float " << figures(f);
            EXPECT_TRUE(d.finiteAndBounded) << "double " << figures(d);
            EXPECT_LT(f.seconds, 10.0);
            EXPECT_LT(d.seconds, 10.0);
        }
    }
}

TEST(HostileValues, HugeDoubleInputRecovers)
{
    for (double magnitude : {1e307, 3e306, static_cast<double>(FLT_MAX) * 2.0}) {
        SCOPED_TRACE(magnitude);
        auto effect = newInstance();
        effect->resume();
        Stereo<double> in = noise<double>(kRate, 22);
        for (auto* channel : {&in.left, &in.right})
            for (double& v : *channel) v = v < 0 ? -magnitude : magnitude;
        run(*effect, in);
        const Recovery r = silenceAfterwards<double>(*effect);
        std::printf("input +-%g double: %s\n", magnitude, figures(r).c_str());
        EXPECT_TRUE(r.finiteAndBounded) << figures(r);
        EXPECT_LT(r.seconds, 10.0);
    }
}

// "Replace" alone sets the loop gain: any value outside [0, 1] sounds exactly as the nearest
// end of the range (a NaN as 0), on both paths, while the host reads back what it wrote.
TEST(HostileValues, ReplaceOutsideTheRangeSoundsAsTheNearestEnd)
{
    const struct {
        float written;
        float heard;
    } cases[] = {{kNaN, 0.0f}, {kInf, 1.0f}, {-kInf, 0.0f}, {1e30f, 1.0f},           {-1e30f, 0.0f},
                 {-1, 0.0f},   {2, 1.0f},    {1000, 1.0f},  {kSubnormal, kSubnormal}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const NoiseSeeds seeds = reseedRuntime(31);
        auto effect = newInstance();
        auto engine = seededEngine(seeds.left, seeds.right);
        ParameterValues heard = kDefaultParameterValues;
        heard[ParameterId::replace] = c.heard;
        effect->setParameter(0, c.written);
        const Stereo<float> inF = noise<float>(8192, 23);
        EXPECT_EQ(run(*effect, inF), processBlock(*engine, heard, kRate, inF));
        const Stereo<double> inD = noise<double>(8192, 24);
        EXPECT_EQ(run(*effect, inD), processBlock(*engine, heard, kRate, inD));
        EXPECT_TRUE(sameBits(effect->getParameter(0), c.written));
    }
}

// The other four are taken as they are: out-of-range values give what the formulas give, bit
// for bit. "Wider" outside [0, 1] blends beyond the four grids' corners, and "Derez" enters its
// clock squared, so -0.5 runs it as 0.5 does; neither sounds as the nearest end of the range.
// (Far outside, "Derez" meets the clock's own limits of one step in 1 and in 10000 frames.)
TEST(HostileValues, OutOfRangeWiderAndDerezKeepTheirFormulas)
{
    const struct {
        VstInt32 index;
        float value;
        float rangeEnd;
        bool soundsAsRangeEnd;
    } cases[] = {{3, 2.0f, 1.0f, false},  {3, -1.0f, 0.0f, false}, {3, 1000.0f, 1.0f, false}, {3, 1.5f, 1.0f, false},
                 {1, -0.5f, 0.0f, false}, {1, 2.0f, 1.0f, true},   {1, 1e30f, 1.0f, true},    {1, kNaN, 0.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(kParameters[c.index].name) + " = " + std::to_string(c.value));
        ParameterValues values = kDefaultParameterValues;
        values[ParameterId::replace] = 0.9f;  // a long tail, so the grids' outputs dominate what is heard
        values[static_cast<std::size_t>(c.index)] = c.value;
        const ParameterValues asWritten = values;
        values[static_cast<std::size_t>(c.index)] = c.rangeEnd;
        const ParameterValues atRangeEnd = values;

        const NoiseSeeds seeds = reseedRuntime(32);
        auto effect = newInstance();
        auto engine = seededEngine(seeds.left, seeds.right);
        auto clamped = seededEngine(seeds.left, seeds.right);
        effect->setParameter(0, 0.9f);
        effect->setParameter(c.index, c.value);

        const Stereo<double> in = noise<double>(16384, 25);
        const Stereo<double> out = run(*effect, in);
        EXPECT_EQ(out, processBlock(*engine, asWritten, kRate, in));
        EXPECT_EQ(out == processBlock(*clamped, atRangeEnd, kRate, in), c.soundsAsRangeEnd);
    }
}
