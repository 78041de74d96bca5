// The per-frame algorithm, driven directly on an engine state.
#include "dsp/chosen_values.h"
#include "dsp/engine/chunk_bounds.h"
#include "dsp/engine/noise.h"
#include "dsp/engine/stereo_lanes.h"
#include "tests/reference/frame_stages.h"
#include "tests/support/engine_harness.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace mistvale::tests {

namespace {
constexpr ParameterValues kDryOnly = withValues({{ParameterId::dryWet, 0.0f}});

// Frame indices, counted from the engine's first frame, on which each clock fires.
struct Firings {
    std::vector<int> derez, filter;
};
Firings clockFirings(const ParameterValues& p, float rate, int frames)
{
    auto engine = seededEngine(1, 2);
    Firings firings;
    const Stereo<double> one = noise<double>(1);
    for (int i = 0; i < frames; ++i) {
        processBlock(*engine, p, rate, one);
        if (engine->derezPhase == 0.0) firings.derez.push_back(i);
        if (engine->filterPhase == 0.0) firings.filter.push_back(i);
    }
    return firings;
}
}  // namespace

// The engine's two-lane form, in either lane whatever the other holds, and the reference's.
TEST(SplineSum, EndpointsAndShapes)
{
    const auto forms = {
        +[](double o, double m, double n, double t) { return reference::splineSum(o, m, n, t); },
        +[](double o, double m, double n, double t) {
            return simd::leftLane(lanes::splineSum(simd::pairOf(o, 9.0), simd::pairOf(m, -9.0), simd::pairOf(n, 0.5),
                                                   simd::pairOf(t, 0.25)));
        },
        +[](double o, double m, double n, double t) {
            return simd::rightLane(lanes::splineSum(simd::pairOf(-1.0, o), simd::pairOf(3.0, m), simd::pairOf(7.0, n),
                                                    simd::pairOf(0.75, t)));
        },
    };
    for (const auto splineSum : forms) {
        const double o = 0.3, m = -0.7, n = 1.9;
        EXPECT_EQ(splineSum(o, m, n, 0.0), o + m);
        EXPECT_EQ(splineSum(o, m, n, 1.0), m + n);
        for (double t : {0.0, 0.125, 0.5, 0.8, 1.0}) {
            const double s = 1.0 - t;
            EXPECT_EQ(splineSum(1.0, 0.0, 0.0, t), s * s) << t;
            EXPECT_EQ(splineSum(0.0, 0.0, 1.0, t), t * t) << t;
        }
        EXPECT_EQ(splineSum(1.0, 1.0, 1.0, 0.0), 2.0);
        EXPECT_EQ(splineSum(1.0, 1.0, 1.0, 0.5), 2.0);
        // The grouping of the reference form, not the closed form.
        const double t = 0.3, s = 1.0 - t;
        EXPECT_EQ(splineSum(o, m, n, t), ((o * s + m * t) * s + m) + (n * t + m * s) * t);
    }
}

TEST(SampleLoop, ClocksFireOnTheFirstFrameAndThenByTheStepRule)
{
    const Firings defaults = clockFirings(kDefaultParameterValues, 44100, 9);
    EXPECT_EQ(defaults.derez, (std::vector<int>{0, 2, 4, 6, 8}));
    EXPECT_EQ(defaults.filter, (std::vector<int>{0, 2, 4, 6, 8}));

    auto steps = [](int n) {  // a "Derez" whose clock takes n steps at 44100 Hz
        return static_cast<float>(1.0 / std::sqrt(n + 0.5));
    };
    const struct {
        int steps, period;
    } cases[] = {{9, 9}, {10, 11}, {2, 3}, {4, 5}};
    for (const auto& c : cases) {
        const ParameterValues p =
            withValues({{ParameterId::derez, steps(c.steps)}, {ParameterId::filter, steps(c.steps)}});
        ASSERT_EQ(deriveClock(p[ParameterId::derez], 1.0).steps, c.steps);
        const Firings f = clockFirings(p, 44100, 4 * c.period + 1);
        for (std::size_t k = 0; k < f.derez.size(); ++k) EXPECT_EQ(f.derez[k], static_cast<int>(k) * c.period);
        EXPECT_EQ(f.derez.size(), 5u) << c.steps;
        EXPECT_EQ(f.filter, f.derez);
    }
}

TEST(SampleLoop, FirstFrameOfAnInstanceIsDryOnly)
{
    const ParameterValues halfWet = withValues({{ParameterId::dryWet, 0.5f}});
    auto engine = seededEngine(4294967295u, 4294934529u);
    Stereo<double> in(1);
    in.left[0] = 0.8;
    in.right[0] = -0.4;
    const Stereo<double> out = processBlock(*engine, halfWet, 44100, in);
    EXPECT_EQ(out.left[0], 0.0 + 0.5 * 0.8);
    EXPECT_EQ(out.right[0], 0.0 + 0.5 * -0.4);
}

TEST(SampleLoop, GuardReplacesNearSilenceWithTheChannelsNoiseState)
{
    // Frame by frame: each channel's input, and whether the guard replaces it.
    const struct {
        double left;
        bool leftReplaced;
        double right;
        bool rightReplaced;
    } frames[] = {{0.0, true, -1.18e-23, false},
                  {1.17e-23, true, 0.0, true},
                  {1.18e-23, false, -1e-30, true},
                  {-1.17e-23, true, 2e-23, false}};
    const std::uint32_t seedL = 4294967295u, seedR = 4294934529u;
    auto engine = seededEngine(seedL, seedR);
    Stereo<double> in;
    for (const auto& f : frames) {
        in.left.push_back(f.left);
        in.right.push_back(f.right);
    }
    // Dry only, on the double path: the output is the guarded input itself.
    const Stereo<double> out = processBlock(*engine, kDryOnly, 44100, in);
    std::uint32_t l = seedL, r = seedR;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out.left[i], frames[i].leftReplaced ? l * 1.18e-17 : frames[i].left) << i;
        EXPECT_EQ(out.right[i], frames[i].rightReplaced ? r * 1.18e-17 : frames[i].right) << i;
        advanceNoise(l);
        advanceNoise(r);
    }
}

TEST(SampleLoop, NonFiniteInputIsGuardedLikeSilenceAndLeavesNoTrace)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (float wider : {0.0f, 0.5f, 1.0f}) {
        const ParameterValues p = withValues({{ParameterId::replace, 0.9f},
                                              {ParameterId::derez, 0.6f},
                                              {ParameterId::filter, 0.8f},
                                              {ParameterId::wider, wider},
                                              {ParameterId::dryWet, 0.7f}});
        Stereo<double> clean = noise<double>(3000, 5);
        Stereo<double> poisoned = clean;
        const std::size_t at[] = {10, 11, 700, 1500, 1501, 2999};
        for (std::size_t k = 0; k < 6; ++k) {
            clean.left[at[k]] = 0.0;
            clean.right[at[k] - 3] = 0.0;
            poisoned.left[at[k]] = k % 2 ? nan : inf;
            poisoned.right[at[k] - 3] = k % 3 ? -inf : -nan;
        }
        auto a = seededEngine(11, 12), b = seededEngine(11, 12);
        EXPECT_EQ(processBlock(*a, p, 48000, poisoned), processBlock(*b, p, 48000, clean));
        const Stereo<double> after = noise<double>(50000, 6);
        EXPECT_EQ(processBlock(*a, p, 48000, after), processBlock(*b, p, 48000, after));

        Stereo<float> cleanF = noise<float>(2000, 7), poisonedF = cleanF;
        poisonedF.left[100] = std::numeric_limits<float>::infinity();
        poisonedF.right[200] = std::numeric_limits<float>::quiet_NaN();
        cleanF.left[100] = cleanF.right[200] = 0.0f;
        EXPECT_EQ(processBlock(*a, p, 48000, poisonedF), processBlock(*b, p, 48000, cleanF));
    }
}

TEST(SampleLoop, FullReplaceShutsTheInputOutButTheTailKeepsSounding)
{
    const ParameterValues fullReplace = withValues({{ParameterId::replace, 1.0f}});
    auto a = seededEngine(21, 22), b = seededEngine(21, 22);
    processBlock(*a, kDefaultParameterValues, 44100, noise<double>(4000, 3));
    processBlock(*b, kDefaultParameterValues, 44100, noise<double>(4000, 3));
    const Stereo<double> withInput = processBlock(*a, fullReplace, 44100, noise<double>(4000, 9));
    const Stereo<double> silent = processBlock(*b, fullReplace, 44100, Stereo<double>(4000));
    EXPECT_EQ(withInput, silent);
    double energy = 0;
    for (double v : silent.left) energy += v * v;
    EXPECT_GT(energy, 1e-3);
}

TEST(SampleLoop, SilenceOnTheFloatPathLeavesAsTheNoiseFloor)
{
    const std::uint32_t seedL = 123456789u, seedR = 987654321u;
    auto engine = seededEngine(seedL, seedR);
    const Stereo<float> out = processBlock(*engine, kDefaultParameterValues, 44100, Stereo<float>(20000));
    // The first frame's wet part is exactly zero: the dither of silence alone.
    std::uint32_t l = seedL, r = seedR;
    EXPECT_EQ(out.left[0], reference::ditherToFloat(0.0, l));
    EXPECT_EQ(out.right[0], reference::ditherToFloat(0.0, r));
    // Later frames add the reverb of the guard's own tiny input: still far below -120 dB.
    int zeros = 0;
    float loudest = 0.0f;
    for (const auto* channel : {&out.left, &out.right})
        for (float v : *channel) {
            loudest = std::max(loudest, std::fabs(v));
            zeros += v == 0.0f;
        }
    EXPECT_LT(loudest, 1e-6f);
    EXPECT_GT(loudest, 4e-8f);
    EXPECT_LT(zeros, 10);
}

TEST(SampleLoop, EmptyAndNegativeBlocksTouchNothing)
{
    auto engine = seededEngine(31, 32);
    processBlock(*engine, kDefaultParameterValues, 44100, noise<double>(777));
    auto copy = std::make_unique<EngineState>(*engine);
    float sentinel = 42.0f;
    float* outputs[] = {&sentinel, &sentinel};
    const float* inputs[] = {&sentinel, &sentinel};
    for (std::int32_t frames : {0, -1, -100000})
        runSampleLoop<float>(*engine, kDefaultParameterValues, 44100, inputs, outputs, frames);
    EXPECT_EQ(sentinel, 42.0f);
    EXPECT_EQ(0, std::memcmp(copy.get(), engine.get(), sizeof(EngineState)));
}

// A host may hand over any count up to INT32_MAX: the chunks of the last stretch of such a block
// end inside it and reach its end exactly, with no bound formed beyond it (which wrapped to
// -2^31 for counts from 2,147,483,585 on and sent the loop 8 GiB before the buffers).
TEST(SampleLoop, ChunksOfTheLongestBlocksEndInsideThem)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    for (const std::int32_t frames : {2147483585, 2147483600, kMax - 64, kMax - 1, kMax}) {
        for (const std::int32_t chunk : {1, 2, 63, 64}) {
            SCOPED_TRACE(std::to_string(frames) + " frames in chunks of " + std::to_string(chunk));
            std::int32_t start = (frames - 1) / chunk * chunk - 3 * chunk;  // a chunk start near the end
            int chunks = 0;
            while (start < frames) {
                const std::int32_t end = chunkEnd(start, frames, chunk);
                ASSERT_GT(end, start);
                ASSERT_LE(end, frames);
                ASSERT_LE(end - start, chunk);
                start = end;
                ++chunks;
            }
            EXPECT_EQ(start, frames);
            EXPECT_EQ(chunks, 4);
        }
    }
}

// Nothing audible lies below the smallest normal float: the float path flushes a result that
// would be subnormal to a zero of its sign. "Wider" just above 0 on a fresh instance fed silence
// gives such results (the left channel takes w x colOutL while rowOutL is still zero); the double
// path's values there are far above the smallest normal double, and it never gives a subnormal.
TEST(SampleLoop, NoSubnormalSampleLeavesEitherPath)
{
    for (const float wider : {1e-28f, 1e-30f, 1e-36f, std::numeric_limits<float>::denorm_min()}) {
        SCOPED_TRACE(wider);
        ParameterValues p = kDefaultParameterValues;
        p[ParameterId::wider] = wider;
        const Stereo<float> floats = processBlock(*seededEngine(11, 12), p, 44100, Stereo<float>(8192));
        const Stereo<double> doubles = processBlock(*seededEngine(11, 12), p, 44100, Stereo<double>(8192));
        int flushed = 0;
        for (const auto* channel : {&floats.left, &floats.right})
            for (float v : *channel) {
                ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << v;
                flushed += v == 0.0f;
            }
        for (const auto* channel : {&doubles.left, &doubles.right})
            for (double v : *channel) {
                ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << v;
            }
        if (wider >= 1e-36f) {
            EXPECT_GT(flushed, 0);  // the case this guards against does occur
        }
    }
}

}  // namespace mistvale::tests
