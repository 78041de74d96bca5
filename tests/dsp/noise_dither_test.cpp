// The noise generator, the dither and the input guard: the engine's two-lane forms against the
// straightforward scalar ones of the reference, and the scalar ones against known values.
#include "dsp/engine/noise.h"
#include "dsp/engine/stereo_lanes.h"
#include "tests/reference/frame_stages.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace mistvale::tests {

using namespace dsp;

namespace {

// The state whose next step is `state`: each xorshift step is undone in reverse order.
std::uint32_t previousState(std::uint32_t s)
{
    auto undoLeft = [](std::uint32_t y, int k) {
        std::uint32_t x = y;
        for (int i = 0; i < 32 / k + 1; ++i) x = y ^ (x << k);
        return x;
    };
    s = undoLeft(s, 5);
    s ^= s >> 17;
    return undoLeft(s, 13);
}

}  // namespace

TEST(Noise, XorshiftSteps)
{
    const struct {
        std::uint32_t from, to;
    } cases[] = {{1u, 270369u}, {4294967295u, 253983u}, {4294934529u, 4027275326u}};
    for (const auto& c : cases) {
        std::uint32_t s = c.from;
        advanceNoise(s);
        EXPECT_EQ(s, c.to);
        EXPECT_EQ(previousState(s), c.from);
        std::uint32_t r = c.from;
        reference::advanceNoise(r);
        EXPECT_EQ(r, c.to);
        // Both lanes, each on its own state.
        std::uint32_t twice = c.to;
        advanceNoise(twice);
        lanes::Noise both = lanes::Noise::of(c.from, c.to);
        both.advance();
        EXPECT_EQ(both.left(), c.to);
        EXPECT_EQ(both.right(), twice);
    }
}

TEST(Noise, SeedsAreNegatedDrawsAndAZeroDrawIsDrawnAgain)
{
    auto seedFrom = [](std::vector<int> draws) {
        std::size_t next = 0;
        const std::uint32_t seed = seedNoise([&] { return draws.at(next++); });
        EXPECT_EQ(next, draws.size());
        return seed;
    };
    EXPECT_EQ(seedFrom({1}), 4294967295u);
    EXPECT_EQ(seedFrom({32767}), 4294934529u);
    EXPECT_EQ(seedFrom({0, 0, 5}), 4294967291u);
    EXPECT_EQ(seedFrom({2147483647}), 2147483649u);
}

// The dither's power of two, read off the bits of the output rounded to float: 2^(e + 62) for
// frexp's exponent e (0 for zero), in either lane, for zeros, subnormals and normals of either
// sign; 2^191, as for e = 129, for infinities and NaN.
TEST(Dither, ScaleIsTwoToTheFrexpExponentPlus62)
{
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 0.5f,
                                 0.75f,
                                 -3.0f,
                                 1e-40f,
                                 -1e-45f,
                                 1.17549435e-38f,
                                 3.4e38f,
                                 std::numeric_limits<float>::denorm_min()};
    for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 77777) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
        values.push_back(-f);
    }
    auto scale = [](float left, float right) {
        return lanes::ditherScale(simd::pairOf(static_cast<double>(left), static_cast<double>(right)));
    };
    for (float f : values) {
        int e = 0;
        std::frexp(static_cast<double>(f), &e);
        const double expected = std::ldexp(1.0, e + 62);
        ASSERT_EQ(simd::leftLane(scale(f, 0.25f)), expected) << f;
        ASSERT_EQ(simd::rightLane(scale(-0.25f, f)), expected) << f;
    }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (float f : {inf, -inf, nan, -nan}) {
        EXPECT_EQ(simd::leftLane(scale(f, 1.0f)), 0x1p191) << f;
        EXPECT_EQ(simd::rightLane(scale(1.0f, f)), 0x1p191) << f;
    }
}

TEST(Dither, NoiseIsScaledToTheFloatExponentOfTheOutput)
{
    // A state that steps to the centre adds nothing: the plain rounding of the output.
    for (double out : {0.1, -0.3, 1e-30, 12345.678}) {
        std::uint32_t s = previousState(2147483647u);
        EXPECT_EQ(reference::ditherToFloat(out, s), static_cast<float>(out));
        EXPECT_EQ(s, 2147483647u);
    }
    // A result below the smallest normal float leaves as a zero of its sign.
    for (double out : {3e-39, -3e-39, 1e-44, -1e-60}) {
        std::uint32_t s = previousState(2147483647u);
        const float written = reference::ditherToFloat(out, s);
        EXPECT_EQ(written, 0.0f) << out;
        EXPECT_EQ(std::signbit(written), std::signbit(out)) << out;
    }
    // Silence, and anything that rounds to float zero, takes exponent 0: the noise floor.
    for (double out : {0.0, 1e-50, -0x1p-150}) {
        std::uint32_t s = previousState(4294967295u);
        EXPECT_EQ(reference::ditherToFloat(out, s), static_cast<float>(5.4469360577513726e-08)) << out;
    }
    // Just below 1.0 rounds to 1.0 as a float and takes its exponent, 1.
    std::uint32_t s = 1;
    const double out = 1.0 - 1e-12;
    std::uint32_t stepped = 1;
    advanceNoise(stepped);
    const double dither = std::ldexp((stepped - 2147483647.0) * 5.5e-36, 63);
    EXPECT_EQ(reference::ditherToFloat(out, s), static_cast<float>(dither + out));
    EXPECT_EQ(s, stepped);
    // Non-finite values stay non-finite.
    s = 99;
    EXPECT_EQ(reference::ditherToFloat(std::numeric_limits<double>::infinity(), s),
              std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(reference::ditherToFloat(std::numeric_limits<double>::quiet_NaN(), s)));
    EXPECT_EQ(reference::ditherToFloat(-1e300, s), -std::numeric_limits<float>::infinity());
}

TEST(Dither, NeverMoreThanAStepOfTheFloat)
{
    std::uint32_t s = 4294934529u;
    for (int i = 1; i < 100000; ++i) {
        const double out = std::sin(i * 0.001) * std::ldexp(1.0, i % 40 - 20);
        const float written = reference::ditherToFloat(out, s);
        const float rounded = static_cast<float>(out);
        ASSERT_LE(std::fabs(static_cast<double>(written) - rounded),
                  std::fabs(std::nextafter(rounded, 2.0f * rounded) - rounded) * 1.0001)
            << out;
    }
}

// The two-lane output stage against the scalar one, value by value: every class of float the
// rounding can give (zero, subnormal, normal, a value that rounds up to the next power of two,
// overflow to infinity, NaN) on either channel, with states at the ends of their range.
TEST(Dither, BothLanesDitherAsTheScalarFormDoes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,        -0.0,   1e-46,  -1e-45, 1.4e-45,      3e-39, -1.1754942e-38,
                             1.18e-38,   1e-30,  -0.25,  0.5,    0.9999999999, 1.0,   -1.2211401514585818,
                             0.99999997, 3.4e38, 3.5e38, -1e300, inf,          -inf,  std::nan("")};
    const std::uint32_t states[] = {1u, 2u, 2147483647u, 2147483648u, 4294967295u, 4294934529u, 123456789u};
    for (const double left : values) {
        for (const double right : values) {
            for (const std::uint32_t stateL : states) {
                const std::uint32_t stateR = states[(stateL + 3u) % 7u];
                std::uint32_t expectedL = stateL, expectedR = stateR;
                const float wantL = reference::ditherToFloat(left, expectedL);
                const float wantR = reference::ditherToFloat(right, expectedR);
                lanes::Noise noise = lanes::Noise::of(stateL, stateR);
                float got[4];
                noise.advance();
                _mm_storeu_ps(got, lanes::ditherToFloat(simd::pairOf(left, right), noise.plusTwo52));
                EXPECT_EQ(std::memcmp(&got[0], &wantL, sizeof(float)), 0) << left << " state " << stateL;
                EXPECT_EQ(std::memcmp(&got[1], &wantR, sizeof(float)), 0) << right << " state " << stateR;
                EXPECT_EQ(noise.left(), expectedL);
                EXPECT_EQ(noise.right(), expectedR);
            }
        }
    }
}

TEST(InputGuard, BothLanesGuardAsTheScalarFormDoes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,    -0.0,   1.17e-23, 1.18e-23, -1.18e-23,
                             1e-300, 0.5,    -1.0,     3.4e38,   static_cast<double>(FLT_MAX),
                             3.5e38, -1e307, inf,      -inf,     std::nan("")};
    for (const double left : values) {
        for (const double right : values) {
            const lanes::Noise noise = lanes::Noise::of(4294967295u, 16386u);
            const simd::Pair got = lanes::guardInput(simd::pairOf(left, right), noise);
            const double wantL = reference::guardInput(left, 4294967295u), wantR = reference::guardInput(right, 16386u);
            const double gotL = simd::leftLane(got), gotR = simd::rightLane(got);
            EXPECT_EQ(std::memcmp(&gotL, &wantL, sizeof(double)), 0) << left;
            EXPECT_EQ(std::memcmp(&gotR, &wantR, sizeof(double)), 0) << right;
        }
    }
}

}  // namespace mistvale::tests
