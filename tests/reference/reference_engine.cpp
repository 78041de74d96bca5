/*
 * Runs a stereo reverb frame by frame in scalar doubles. processBlock guards and accumulates the
 * input until a first clock passes 1; networkStep then sends it through four delay grids, and
 * shapeTail blends and saturates the result into a history. That history is interpolated every
 * frame, accumulated under a second clock into another history, interpolated again and mixed with
 * the dry input. EngineState carries everything between calls, so initialise must fill it first.
 * Regrouping the sums can change the output bits.
 */
#include "tests/reference/reference_engine.h"

#include "tests/reference/frame_stages.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace mistvale::reference {
namespace {

void write(DelayGrid& grid, Line line, const GridCounters& counters, double value)
{
    grid.lines[line][static_cast<std::size_t>(counters.position[line])] = value;
}

// Wraps to 0 after the last slot, so a line of 4 runs 1, 2, 3, 0. As traverse writes, advances and
// then reads, a value returns length - 1 network steps after it went in: 3 for that line.
void advance(GridCounters& counters, Line line)
{
    const std::int32_t next = counters.position[line] + 1;
    if (next < 0 || next > lineLength[line] - 1)
        counters.position[line] = 0;
    else
        counters.position[line] = next;
}

double read(const DelayGrid& grid, Line line, const GridCounters& counters)
{
    return grid.lines[line][static_cast<std::size_t>(counters.position[line])];
}

// Each output is its own input minus the sum of the other three: {1, 0, 0, 0} gives {1, -1, -1,
// -1}. The squares then add up to 4, so a stage doubles the vector's length.
Quad mixStage(const Quad& v)
{
    const double a = v[0], b = v[1], c = v[2], d = v[3];
    return {a - ((b + c) + d), b - ((a + c) + d), c - ((a + b) + d), d - ((a + b) + c)};
}

double stageSum(const Quad& v)
{
    return ((v[0] + v[1]) + v[2]) + v[3];
}

using StageLines = std::array<Line, 4>;
using Traversal = std::array<StageLines, 4>;
constexpr Traversal rowTraversal = {{{A, B, C, D}, {E, F, G, H}, {I, J, K, L}, {M, N, O, P}}};
// The same lines by column, rightmost first. Each line stands in exactly one stage, so a traversal
// moves every counter by one slot.
constexpr Traversal columnTraversal = {{{D, H, L, P}, {C, G, K, O}, {B, F, J, N}, {A, E, I, M}}};

Quad feedInput(const Quad& feedback, double gain, double input)
{
    return {feedback[0] * gain + input, feedback[1] * gain + input, feedback[2] * gain + input,
            feedback[3] * gain + input};
}

// Writes both grids' stage lines, advances the shared counters once, reads both grids: four
// stages. `one` and `two` come in as the first stage's values and leave as the feedback vectors.
void traverse(const Traversal& traversal, GridCounters& counters, DelayGrid& gridOne, Quad& one, double& sumOne,
              DelayGrid& gridTwo, Quad& two, double& sumTwo)
{
    Quad readOne{}, readTwo{};
    for (const StageLines& lines : traversal) {
        for (int k = 0; k < 4; ++k) write(gridOne, lines[k], counters, one[k]);
        for (int k = 0; k < 4; ++k) write(gridTwo, lines[k], counters, two[k]);
        // Both grids must have written by now, because they share these positions.
        for (int k = 0; k < 4; ++k) advance(counters, lines[k]);
        for (int k = 0; k < 4; ++k) readOne[k] = read(gridOne, lines[k], counters);
        for (int k = 0; k < 4; ++k) readTwo[k] = read(gridTwo, lines[k], counters);
        one = mixStage(readOne);
        two = mixStage(readTwo);
    }
    // The sums use the last stage's reads before mixing, while the feedback vectors leave mixed.
    sumOne = stageSum(readOne);
    sumTwo = stageSum(readTwo);
}

void pushHistory(double (&history)[3], double point)
{
    history[2] = history[1];
    history[1] = history[0];
    history[0] = point;
}

// The weights add up to 2: position 0 gives oldest + middle, position 1 gives middle + newest. A
// push at position 1 followed by position 0 gives the same sum, so the curve joins up.
double interpolate(const double (&history)[3], double position)
{
    return splineSum(history[2], history[1], history[0], position);
}

}  // namespace

void initialise(EngineState& s, std::uint32_t seedL, std::uint32_t seedR)
{
    ReverbNetwork& n = s.network;
    for (DelayGrid* grid : {&n.gridRowL, &n.gridColR, &n.gridRowR, &n.gridColL})
        for (int line = 0; line < kLineCount; ++line)
            grid->lines[line].assign(static_cast<std::size_t>(lineLength[line]), 0.0);
    n.rowCounters.position.fill(1);
    n.colCounters.position.fill(1);
    n.rowFeedbackL = n.colFeedbackR = n.rowFeedbackR = n.colFeedbackL = Quad{};
    for (double* history : {s.historyL, s.historyR, s.filterHistoryL, s.filterHistoryR})
        std::fill(history, history + 3, 0.0);
    s.inputAccumL = s.inputAccumR = 0.0;
    s.filterAccumL = s.filterAccumR = 0.0;
    // Starting at 1 makes both clocks fire on the first frame that lifts them at all.
    s.derezPhase = 1.0;
    s.filterPhase = 1.0;
    s.noiseStateL = seedL;
    s.noiseStateR = seedR;
}

NetworkOutputs networkStep(ReverbNetwork& n, double inputAccumL, double inputAccumR, double feedbackGain)
{
    // rowL starts from what the right columns left on the previous step, and colR from this step's
    // rowFeedbackL, so the rows must run first. The other two grids feed back only into
    // themselves.
    Quad rowL = feedInput(n.colFeedbackR, feedbackGain, inputAccumL);
    Quad rowR = feedInput(n.rowFeedbackR, feedbackGain, inputAccumR);
    double sumRowL, sumRowR;
    traverse(rowTraversal, n.rowCounters, n.gridRowL, rowL, sumRowL, n.gridRowR, rowR, sumRowR);
    n.rowFeedbackL = rowL;
    n.rowFeedbackR = rowR;

    // gridColR takes the rowFeedbackL just written.
    Quad colR = feedInput(n.rowFeedbackL, feedbackGain, inputAccumR);
    Quad colL = feedInput(n.colFeedbackL, feedbackGain, inputAccumL);
    double sumColR, sumColL;
    traverse(columnTraversal, n.colCounters, n.gridColR, colR, sumColR, n.gridColL, colL, sumColL);
    n.colFeedbackR = colR;
    n.colFeedbackL = colL;

    return {0.125 * sumRowL, 0.125 * sumRowR, 0.125 * sumColL, 0.125 * sumColR};
}

double saturate(double v)
{
    // fmax returns its other operand for a NaN, so a NaN leaves as the lower limit.
    const double x = std::fmin(std::fmax(v, -2.032610446872596), 2.032610446872596);
    const double x2 = x * x;
    const double x3 = x2 * x;
    const double x5 = x3 * x2;
    const double x7 = x5 * x2;
    const double x9 = x7 * x2;
    const double x11 = x9 * x2;
    return ((((x - x3 * 0.125) + x5 * 0.0078125) - x7 * 0.000244140625) + x9 * 3.814697265625e-06) -
           x11 * 2.9802322387695312e-08;
}

void shapeTail(const NetworkOutputs& o, double w, double (&historyL)[3], double (&historyR)[3], double& inputAccumL,
               double& inputAccumR)
{
    double left, right;
    // w = 0 gives the left rows and right columns, w = 1 the left columns and right rows, w = 2
    // the left rows and the inverted right columns. The branches meet at 1 without a jump.
    if (w < 1.0) {
        left = (1.0 - w) * o.rowOutL + w * o.colOutL;
        right = (1.0 - w) * o.colOutR + w * o.rowOutR;
    } else {
        left = (2.0 - w) * o.colOutL + (w - 1.0) * o.rowOutL;
        right = (2.0 - w) * o.rowOutR - (w - 1.0) * o.colOutR;
    }
    const double shapedL = saturate(left);
    const double shapedR = saturate(right);
    pushHistory(historyL, shapedL);
    pushHistory(historyR, shapedR);
    // networkStep took these by value, so the sums restart here, after it has run.
    inputAccumL = 0.0;
    inputAccumR = 0.0;
}

template <typename Sample>
void processBlock(EngineState& s, const ParameterValues& parameters, float sampleRate, const Sample* const* inputs,
                  Sample* const* outputs, std::int32_t sampleFrames)
{
    const BlockControls c = deriveBlockControls(parameters, sampleRate);
    for (std::int32_t i = 0; i < sampleFrames; ++i) {
        const double inL = guardInput(inputs[0][i], s.noiseStateL);
        const double inR = guardInput(inputs[1][i], s.noiseStateR);

        // With an increment of 0.25 the phase goes from 0 to 1.0 in four frames, which is not
        // above 1, and fires on the fifth. A steady input of 1 at unit gain has then accumulated
        // to 1.25. The overshoot is dropped.
        s.derezPhase = s.derezPhase + c.derezIncrement;
        s.inputAccumL = (inL * c.inputGain) * c.derezIncrement + s.inputAccumL;
        s.inputAccumR = (inR * c.inputGain) * c.derezIncrement + s.inputAccumR;
        if (s.derezPhase > 1.0) {
            s.derezPhase = 0.0;
            const NetworkOutputs out = networkStep(s.network, s.inputAccumL, s.inputAccumR, c.feedbackGain);
            shapeTail(out, c.widthBlend, s.historyL, s.historyR, s.inputAccumL, s.inputAccumR);
        }

        const double derezPosition = s.derezPhase * c.derezSpan;
        const double tailL = interpolate(s.historyL, derezPosition);
        const double tailR = interpolate(s.historyR, derezPosition);
        s.filterPhase = s.filterPhase + c.filterIncrement;
        s.filterAccumL = (tailL * -0.25) * c.filterIncrement + s.filterAccumL;
        s.filterAccumR = (tailR * -0.25) * c.filterIncrement + s.filterAccumR;
        if (s.filterPhase > 1.0) {
            pushHistory(s.filterHistoryL, s.filterAccumL);
            pushHistory(s.filterHistoryR, s.filterAccumR);
            s.filterAccumL = 0.0;
            s.filterAccumR = 0.0;
            s.filterPhase = 0.0;
        }

        const double filterPosition = s.filterPhase * c.filterSpan;
        const double smoothL = interpolate(s.filterHistoryL, filterPosition);
        const double smoothR = interpolate(s.filterHistoryR, filterPosition);
        const double outL = (smoothL * 0.5) * c.wetGain + c.dryGain * inL;
        const double outR = (smoothR * 0.5) * c.wetGain + c.dryGain * inR;

        if constexpr (std::is_same_v<Sample, float>) {
            outputs[0][i] = ditherToFloat(outL, s.noiseStateL);
            outputs[1][i] = ditherToFloat(outR, s.noiseStateR);
        } else {
            // ditherToFloat steps the state once per sample; the same step here keeps the noise
            // that guardInput substitutes equal on both paths.
            advanceNoise(s.noiseStateL);
            advanceNoise(s.noiseStateR);
            outputs[0][i] = outL;
            outputs[1][i] = outR;
        }
    }
}

template void processBlock<float>(EngineState&, const ParameterValues&, float, const float* const*, float* const*,
                                  std::int32_t);
template void processBlock<double>(EngineState&, const ParameterValues&, float, const double* const*, double* const*,
                                   std::int32_t);

}  // namespace mistvale::reference
