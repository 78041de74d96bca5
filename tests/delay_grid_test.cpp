/*
 * Checks the arithmetic of one mixing stage, then the ring positions and storage of the delay
 * lines. Every counter starts at 1 and is set by hand. The last test joins the parts: each step
 * writes at a line's counter, advances it and reads at the new place, so a full ring yields its
 * oldest cell. Values are compared exactly, without a tolerance.
 */
#include "network/delay_grid.h"
#include "network/mix_stage.h"

#include <gtest/gtest.h>
#include <memory>

TEST(MixStage, EachValueMinusTheOtherThree)
{
    const struct {
        Quad in, out;
    } cases[] = {{{1, 0, 0, 0}, {1, -1, -1, -1}},
                 {{1, 1, 1, 1}, {-2, -2, -2, -2}},
                 {{1, -1, 1, -1}, {2, -2, 2, -2}},
                 {{0.5, 0.25, -2, 8}, {0.5 - 6.25, 0.25 - 6.5, -2 - 8.75, 8 - (-1.25)}}};
    for (const auto& c : cases) EXPECT_EQ(mixStage(c.in), c.out);
    // The grouping is part of the result: (b + c) + d, not b + (c + d).
    EXPECT_EQ(mixStage({0.0, 1e16, 1.0, 1.0})[0], -((1e16 + 1.0) + 1.0));
    // Doubles near 1e16 lie 2 apart, so 1e16 + 1.0 rounds back to 1e16 and the sum stays there;
    // adding the two ones first would give 1e16 + 2.
    EXPECT_EQ(stageSum({1e16, 1.0, 1.0, 0.0}), (1e16 + 1.0) + 1.0);
}

TEST(GridCounters, AdvanceWrapsAtTheLineLength)
{
    GridCounters counters;
    for (auto& position : counters.position) position = 1;
    for (int expected : {2, 3, 0, 1, 2}) {
        advance(counters, B);
        EXPECT_EQ(counters.position[B], expected);
    }
    counters.position[A] = lineLength[A] - 1;
    advance(counters, A);
    EXPECT_EQ(counters.position[A], 0);
}

TEST(GridCounters, AfterNStepsEveryCounterIsOnePlusNModuloItsLength)
{
    GridCounters counters;
    for (auto& position : counters.position) position = 1;
    for (int step = 1; step <= 3000; ++step) {
        for (int line = 0; line < kLineCount; ++line) advance(counters, static_cast<Line>(line));
        if (step == 5) {
            // Five steps from 1 reach 6; B and H have four cells, so they have wrapped to 6 % 4 =
            // 2.
            for (int line = 0; line < kLineCount; ++line)
                EXPECT_EQ(counters.position[line], (line == B || line == H) ? 2 : 6);
        }
        for (int line = 0; line < kLineCount; ++line)
            ASSERT_EQ(counters.position[line], (1 + step) % lineLength[line]) << "line " << line << " step " << step;
    }
}

TEST(DelayGrid, EachLineReturnsWhatWasWrittenLengthMinusOneStepsBefore)
{
    auto grid = std::make_unique<DelayGrid>();
    GridCounters counters;
    for (auto& position : counters.position) position = 1;
    for (int step = 0; step < 4000; ++step) {
        for (int line = 0; line < kLineCount; ++line) {
            const auto l = static_cast<Line>(line);
            write(*grid, l, counters, 1000.0 * line + step);
            advance(counters, l);
            const int delay = lineLength[line] - 1;
            // With four cells the delay is 3: step 3 reads what step 0 wrote, and the reads before
            // it must find cells that are still zero.
            const double expected = step >= delay ? 1000.0 * line + (step - delay) : 0.0;
            ASSERT_EQ(read(*grid, l, counters), expected) << "line " << line << " step " << step;
        }
    }
}
