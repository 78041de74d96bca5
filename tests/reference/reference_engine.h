// The straightforward engine, kept as the oracle of the fast one: one scalar operation at a time,
// two separate counter sets, the grids apart, the histories shifted value by value, exactly in
// the order the algorithm is stated. The fast engine must give the same bits for every input.
#pragma once

#include "dsp/engine/block_controls.h"

#include <array>
#include <cstdint>

namespace reference {

enum Line : int { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, kLineCount };

constexpr std::array<int, kLineCount> lineLength = {
    1440, 4, 260, 579, 1563, 1153, 190, 4, 10, 102, 35, 639, 720, 1155, 39, 531,
};
constexpr int kGridSize = 8424;  // the sum of the lengths

struct DelayGrid {
    double samples[kGridSize];
};

struct GridCounters {
    std::int32_t position[kLineCount];
};

using Quad = std::array<double, 4>;

struct ReverbNetwork {
    DelayGrid gridRowL;
    DelayGrid gridColR;
    GridCounters rowCounters;
    GridCounters colCounters;
    Quad rowFeedbackL;
    Quad colFeedbackR;
    DelayGrid gridRowR;
    DelayGrid gridColL;
    Quad rowFeedbackR;
    Quad colFeedbackL;
};

struct NetworkOutputs {
    double rowOutL;
    double rowOutR;
    double colOutL;
    double colOutR;
};

struct EngineState {
    ReverbNetwork network;
    double historyL[3];
    double historyR[3];
    double inputAccumL;
    double inputAccumR;
    double derezPhase;
    double filterHistoryL[3];
    double filterHistoryR[3];
    double filterAccumL;
    double filterAccumR;
    double filterPhase;
    std::uint32_t noiseStateL;
    std::uint32_t noiseStateR;
};

// Everything zero, counters at 1, both clocks at 1, the given noise states.
void initialise(EngineState& state, std::uint32_t seedL, std::uint32_t seedR);

NetworkOutputs networkStep(ReverbNetwork& network, double inputAccumL, double inputAccumR, double feedbackGain);
double saturate(double v);
void shapeTail(const NetworkOutputs& outputs, double widthBlend, double (&historyL)[3], double (&historyR)[3],
               double& inputAccumL, double& inputAccumR);

template <typename Sample>
void runSampleLoop(EngineState& state, const BlockControls& controls, const Sample* const* inputs,
                   Sample* const* outputs, std::int32_t sampleFrames);

}  // namespace reference
