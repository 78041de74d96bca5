/*
 * Checks the mixing stage, the cursors and the storage that the reverb network runs on. Here a
 * cursor is an offset into a grid shared by the lines, so wrapping means going back to the line's
 * own start. The one-line advancedOffset is checked first and then serves as the reference for
 * advanceCursors, which moves all the cursors and hands back the offsets they had. The last test
 * writes at those earlier offsets and reads at the new ones.
 */
#include "dsp/network/delay_grid.h"
#include "dsp/network/mix_stage.h"
#include "dsp/network/reverb_network.h"
#include "tests/support/grid_cells.h"

#include <gtest/gtest.h>
#include <memory>

namespace mistvale::tests {

TEST(MixStage, EachValueMinusTheOtherThree)
{
    const struct {
        StageValues<double> in, out;
    } cases[] = {{{1, 0, 0, 0}, {1, -1, -1, -1}},
                 {{1, 1, 1, 1}, {-2, -2, -2, -2}},
                 {{1, -1, 1, -1}, {2, -2, 2, -2}},
                 {{0.5, 0.25, -2, 8}, {0.5 - 6.25, 0.25 - 6.5, -2 - 8.75, 8 - (-1.25)}}};
    for (const auto& c : cases) EXPECT_EQ(mixStage(c.in), c.out);
    // The grouping is part of the result: (b + c) + d, not b + (c + d).
    EXPECT_EQ(mixStage(StageValues<double>{0.0, 1e16, 1.0, 1.0})[0], -((1e16 + 1.0) + 1.0));
    // An output from the middle leaves out its own value but still adds the others from the left:
    // (a + b) + d.
    EXPECT_EQ(mixStage(StageValues<double>{1e16, 1.0, 0.0, 1.0})[2], -((1e16 + 1.0) + 1.0));
    EXPECT_EQ(stageSum(StageValues<double>{1e16, 1.0, 1.0, 0.0}), (1e16 + 1.0) + 1.0);
}

TEST(GridCursors, AdvanceWrapsAtTheLineLength)
{
    GridCursors cursors{};
    cursors.offset[Line::B] = initialOffset(Line::B);
    for (int expected : {2, 3, 0, 1, 2}) {
        cursors.offset[Line::B] = advancedOffset(cursors.offset[Line::B], Line::B);
        EXPECT_EQ(positionOf(cursors, Line::B), expected);
    }
    // From its last cell a line must return to its own first cell; an offset that ran on would
    // leave the line's range.
    EXPECT_EQ(advancedOffset(cellOffset(lineStart[Line::A] + lineLength[Line::A] - 1), Line::A),
              cellOffset(lineStart[Line::A]));
    EXPECT_EQ(advancedOffset(cellOffset(lineStart[Line::P] + lineLength[Line::P] - 1), Line::P),
              cellOffset(lineStart[Line::P]));
}

// The network advances all sixteen cursors at once, four to an integer vector.
TEST(GridCursors, AfterNStepsEveryPositionIsOnePlusNModuloItsLength)
{
    GridCursors cursors;
    for (int line = 0; line < kLineCount; ++line) cursors.offset[line] = initialOffset(line);
    for (int step = 1; step <= 3000; ++step) {
        std::uint32_t before[kLineCount];
        // advanceCursors overwrites the cursors, so a copy is kept to check both the offsets it
        // reports and each single advance.
        const GridCursors previous = cursors;
        network_detail::advanceCursors(cursors, before);
        for (int line = 0; line < kLineCount; ++line) {
            ASSERT_EQ(before[line], previous.offset[line]);
            ASSERT_EQ(cursors.offset[line], advancedOffset(previous.offset[line], line));
            ASSERT_EQ(positionOf(cursors, line), (1 + step) % lineLength[line]) << "line " << line << " step " << step;
        }
        // One plus five steps is 6, which the four-cell lines B and H wrap to 2.
        if (step == 5) {
            for (int line = 0; line < kLineCount; ++line)
                EXPECT_EQ(positionOf(cursors, line), (line == Line::B || line == Line::H) ? 2 : 6);
        }
    }
}

// Through the network's own layout: a value written into any lane of a line comes back
// length - 1 steps later, in the same lane, and no other lane or line sees it.
TEST(DelayGrid, EachLineReturnsWhatWasWrittenLengthMinusOneStepsBefore)
{
    auto network = std::make_unique<ReverbNetwork>();
    network->clear();
    auto value = [](int line, int lane, int step) { return 100000.0 * line + 10000.0 * lane + step; };
    for (int step = 0; step < 4000; ++step) {
        std::uint32_t before[kLineCount];
        network_detail::advanceCursors(network->cursors, before);
        for (int line = 0; line < kLineCount; ++line) {
            GridCell written;
            for (int lane = 0; lane < 2; ++lane) {
                written.row[lane] = value(line, lane, step);
                written.column[lane] = -value(line, lane, step);
            }
            // The cursors have already moved on, so the write has to use the offset from before
            // the advance; writing at the new one would make the read below return the value just
            // written.
            setCell(*network, before[line], written);
        }
        // Reading starts only once all lines are written, so a write that strayed into another
        // line's cell shows up here.
        for (int line = 0; line < kLineCount; ++line) {
            const GridCell read = cellAt(*network, network->cursors.offset[line]);
            const int delay = lineLength[line] - 1;
            for (int lane = 0; lane < 2; ++lane) {
                // A four-cell line returns step 0's value at step 3; until then the read must find
                // the zeros expected after clear().
                const double expected = step >= delay ? value(line, lane, step - delay) : 0.0;
                ASSERT_EQ(read.row[lane], expected) << "line " << line << " step " << step;
                ASSERT_EQ(read.column[lane], -expected) << "line " << line << " step " << step;
            }
        }
    }
}

}  // namespace mistvale::tests
