/*
 * Checks the soft limiter and the stereo width crossfade applied to the network's four outputs.
 * The limiter's scalar reference is first held to known values, and the two-lane form to the same
 * ones. The crossfade test then passes its hand-written mixes through that reference, so a fault
 * in the reference would show in both tests.
 */
#include "dsp/network/tail_shaping.h"
#include "tests/reference/reference_engine.h"

#include <gtest/gtest.h>
#include <limits>

namespace mistvale::tests {

using namespace dsp;

namespace {
// rowOutL, rowOutR, colOutL, colOutR into their lanes.
NetworkOutputs outputs(double rowOutL, double rowOutR, double colOutL, double colOutR)
{
    return {simd::pairOf(rowOutL, rowOutR), simd::pairOf(colOutL, colOutR)};
}
}  // namespace

TEST(Saturate, ClampsAndShapesSoftly)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The curve is flat from 2.032610446872596 on, so 3.0 and infinity give the same limit. NaN of
    // either sign comes out as the lower limit, so the result is finite for each input here.
    const struct {
        double in, out;
    } cases[] = {{0.0, 0.0},
                 {0.5, 0.48461724071239587},
                 {1.0, 0.8825721442699432},
                 {-1.0, -0.8825721442699432},
                 {2.032610446872596, 1.2211401514585818},
                 {3.0, 1.2211401514585818},
                 {inf, 1.2211401514585818},
                 {-2.032610446872596, -1.2211401514585818},
                 {-inf, -1.2211401514585818},
                 {nan, -1.2211401514585818},
                 {-nan, -1.2211401514585818}};
    for (const auto& c : cases) {
        EXPECT_EQ(reference::saturate(c.in), c.out) << c.in;
        // Either lane, whatever the other holds.
        const simd::Pair both = saturate(simd::pairOf(c.in, -c.in));
        EXPECT_EQ(simd::leftLane(both), c.out) << c.in;
        // Not written as -c.out, because NaN breaks the symmetry: both signs give the lower limit.
        EXPECT_EQ(simd::rightLane(both), reference::saturate(-c.in)) << c.in;
        EXPECT_EQ(simd::rightLane(saturate(simd::pairOf(0.5, c.in))), c.out) << c.in;
    }
}

TEST(ShapeTail, WiderCrossfadesBetweenThreeAnchors)
{
    const NetworkOutputs o = outputs(0.1, 0.2, 0.3, 0.4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // At w = 1.5 the left side is half colOutL and half rowOutL, 0.2, before saturation. Outside 0
    // to 2 the weights extrapolate: w = -3 gives 4 and -3, so left is 0.4 - 0.9 = -0.5.
    const struct {
        double w, left, right;
    } cases[] = {{0.0, 0.1, 0.4},
                 {1.0, 0.3, 0.2},
                 {2.0, 0.1, -0.4},
                 {0.5, 0.5 * 0.1 + 0.5 * 0.3, 0.5 * 0.4 + 0.5 * 0.2},
                 {1.5, 0.5 * 0.3 + 0.5 * 0.1, 0.5 * 0.2 - 0.5 * 0.4},
                 {0.3, (1.0 - 0.3) * 0.1 + 0.3 * 0.3, (1.0 - 0.3) * 0.4 + 0.3 * 0.2},
                 {1.7, (2.0 - 1.7) * 0.3 + (1.7 - 1.0) * 0.1, (2.0 - 1.7) * 0.2 - (1.7 - 1.0) * 0.4},
                 {-3.0, 4.0 * 0.1 + -3.0 * 0.3, 4.0 * 0.4 + -3.0 * 0.2},
                 {5.0, -3.0 * 0.3 + 4.0 * 0.1, -3.0 * 0.2 - 4.0 * 0.4},
                 {nan, nan, nan}};
    for (const auto& c : cases) {
        const simd::Pair shaped = shapeTail(o, widthWeights(c.w));
        // Exact equality works even for the NaN row, since saturation has already turned both
        // sides into the lower limit.
        EXPECT_EQ(simd::leftLane(shaped), reference::saturate(c.left)) << c.w;
        EXPECT_EQ(simd::rightLane(shaped), reference::saturate(c.right)) << c.w;
    }
}

}  // namespace mistvale::tests
