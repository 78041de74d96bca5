#include "network/reverb_network.h"

#include "network/exact_arithmetic.h"

#include <algorithm>

namespace {

using StageLines = std::array<Line, 4>;
using Traversal = std::array<StageLines, 4>;

// Row 1 takes the input and each row feeds the next; the k-th value goes to column k.
constexpr Traversal rowTraversal = {{{A, B, C, D}, {E, F, G, H}, {I, J, K, L}, {M, N, O, P}}};
// Column 4 takes the input and each column feeds the one to its left; the k-th value goes to row k.
constexpr Traversal columnTraversal = {{{D, H, L, P}, {C, G, K, O}, {B, F, J, N}, {A, E, I, M}}};

Quad feedInput(const Quad& feedback, double gain, double input)
{
    return {feedback[0] * gain + input, feedback[1] * gain + input, feedback[2] * gain + input,
            feedback[3] * gain + input};
}

struct GridPass {
    DelayGrid& grid;
    Quad values;  // in: the values for the first stage's lines; out: the feedback vector
    double lastStageSum = 0.0;
};

// Both grids of a traversal share one counter set: each stage writes both grids, advances the
// shared counters once, then reads both grids at the new positions. The traversal is a template
// argument so that, unrolled, every line offset and length is a constant.
template <const Traversal& traversal>
void traverse(GridCounters& counters, GridPass& one, GridPass& two)
{
    Quad readOne{}, readTwo{};
#pragma GCC unroll 4
    for (int stage = 0; stage < 4; ++stage) {
        const StageLines& lines = traversal[stage];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            write(one.grid, lines[k], counters, one.values[k]);
            write(two.grid, lines[k], counters, two.values[k]);
        }
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) advance(counters, lines[k]);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            readOne[k] = read(one.grid, lines[k], counters);
            readTwo[k] = read(two.grid, lines[k], counters);
        }
        one.values = mixStage(readOne);
        two.values = mixStage(readTwo);
    }
    one.lastStageSum = stageSum(readOne);
    two.lastStageSum = stageSum(readTwo);
}

}  // namespace

void ReverbNetwork::clear()
{
    for (DelayGrid* grid : {&gridRowL, &gridColR, &gridRowR, &gridColL})
        std::fill(std::begin(grid->samples), std::end(grid->samples), 0.0);
    std::fill(std::begin(rowCounters.position), std::end(rowCounters.position), 1);
    std::fill(std::begin(colCounters.position), std::end(colCounters.position), 1);
    rowFeedbackL = colFeedbackR = rowFeedbackR = colFeedbackL = Quad{};
}

NetworkOutputs networkStep(ReverbNetwork& n, double inputAccumL, double inputAccumR, double feedbackGain)
{
    GridPass rowL{n.gridRowL, feedInput(n.colFeedbackR, feedbackGain, inputAccumL)};
    GridPass rowR{n.gridRowR, feedInput(n.rowFeedbackR, feedbackGain, inputAccumR)};
    traverse<rowTraversal>(n.rowCounters, rowL, rowR);
    n.rowFeedbackL = rowL.values;
    n.rowFeedbackR = rowR.values;

    GridPass colR{n.gridColR, feedInput(n.rowFeedbackL, feedbackGain, inputAccumR)};
    GridPass colL{n.gridColL, feedInput(n.colFeedbackL, feedbackGain, inputAccumL)};
    traverse<columnTraversal>(n.colCounters, colR, colL);
    n.colFeedbackR = colR.values;
    n.colFeedbackL = colL.values;

    return {0.125 * rowL.lastStageSum, 0.125 * rowR.lastStageSum, 0.125 * colL.lastStageSum, 0.125 * colR.lastStageSum};
}
