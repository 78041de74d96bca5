/*
 * Pins saturate and shapeTail to exact doubles. The saturate table holds literal numbers, and the
 * shapeTail tests state what they expect as saturate of the mixed input, so they rest on that
 * table. shapeTail works in place: the caller owns both histories and both accumulators, and the
 * tests start them afresh.
 */
#include "network/tail_shaping.h"

#include <gtest/gtest.h>
#include <limits>

// From 2.0326 up to infinity the result stays 1.2211, so the input is what gets clamped. NaN comes
// out as the lower bound, which reordering the clamp's comparisons could change.
TEST(Saturate, ClampsAndShapesSoftly)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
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
                 {nan, -1.2211401514585818}};
    for (const auto& c : cases) EXPECT_EQ(saturate(c.in), c.out) << c.in;
}

TEST(ShapeTail, WiderCrossfadesBetweenThreeAnchors)
{
    const NetworkOutputs o{0.1, 0.2, 0.3, 0.4};  // rowOutL, rowOutR, colOutL, colOutR
    const struct {
        double w, left, right;
    } cases[] = {{0.0, 0.1, 0.4},
                 {1.0, 0.3, 0.2},
                 {2.0, 0.1, -0.4},
                 {0.5, 0.5 * 0.1 + 0.5 * 0.3, 0.5 * 0.4 + 0.5 * 0.2},
                 {1.5, 0.5 * 0.3 + 0.5 * 0.1, 0.5 * 0.2 - 0.5 * 0.4}};
    for (const auto& c : cases) {
        // The accumulators start at 1 and -1 so that the zeros expected below show shapeTail
        // clearing them.
        double historyL[3] = {}, historyR[3] = {}, accumL = 1.0, accumR = -1.0;
        shapeTail(o, c.w, historyL, historyR, accumL, accumR);
        EXPECT_EQ(historyL[0], saturate(c.left)) << c.w;
        EXPECT_EQ(historyR[0], saturate(c.right)) << c.w;
        EXPECT_EQ(accumL, 0.0);
        EXPECT_EQ(accumR, 0.0);
    }
}

TEST(ShapeTail, PushesNewestFirstAndDropsTheOldest)
{
    double historyL[3] = {}, historyR[3] = {}, accumL = 0, accumR = 0;
    const double a = 0.1, b = 0.2, c = 0.3, d = 0.4;
    // At width 0 the first output goes left and the fourth goes right, so v and -v arrive unmixed.
    for (double v : {a, b, c}) shapeTail({v, 0, 0, -v}, 0.0, historyL, historyR, accumL, accumR);
    EXPECT_EQ(historyL[0], saturate(c));
    EXPECT_EQ(historyL[1], saturate(b));
    EXPECT_EQ(historyL[2], saturate(a));
    shapeTail({d, 0, 0, -d}, 0.0, historyL, historyR, accumL, accumR);
    EXPECT_EQ(historyL[0], saturate(d));
    EXPECT_EQ(historyL[2], saturate(b));
    EXPECT_EQ(historyR[0], saturate(-d));
    EXPECT_EQ(historyR[2], saturate(-b));
}
