// The straightforward engine, kept as the oracle of the fast one: one scalar operation at a time,
// each grid with its own sixteen lines, two separate counter sets, the histories shifted value by
// value, exactly in the order the algorithm is stated. It shares no code with the fast engine
// (only the parameter table); the fast engine must give the same bits for every input.
#pragma once

#include "dsp/parameters.h"
#include "tests/reference/block_controls.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mistvale::reference {

enum Line : int { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, kLineCount };

constexpr std::array<int, kLineCount> lineLength = {
    1440, 4, 260, 579, 1563, 1153, 190, 4, 10, 102, 35, 639, 720, 1155, 39, 531,
};

// Sixteen circular delay lines, line A to P.
struct DelayGrid {
    std::array<std::vector<double>, kLineCount> lines;
};

// The write and read position of each line, A to P.
struct GridCounters {
    std::array<std::int32_t, kLineCount> position;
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
    double historyL[3];  // newest first
    double historyR[3];
    double inputAccumL;
    double inputAccumR;
    double derezPhase;
    double filterHistoryL[3];  // newest first
    double filterHistoryR[3];
    double filterAccumL;
    double filterAccumR;
    double filterPhase;
    std::uint32_t noiseStateL;
    std::uint32_t noiseStateR;
};

// Every line and value zero, counters at 1, both clocks at 1, the given noise states.
void initialise(EngineState& state, std::uint32_t seedL, std::uint32_t seedR);

NetworkOutputs networkStep(ReverbNetwork& network, double inputAccumL, double inputAccumR, double feedbackGain);

// Clamp to +/-2.032610446872596 (fmax, then fmin), then the odd polynomial up to x^11.
double saturate(double v);

void shapeTail(const NetworkOutputs& outputs, double widthBlend, double (&historyL)[3], double (&historyR)[3],
               double& inputAccumL, double& inputAccumR);

// One processing call: the block controls from the parameters and the rate, then every frame in
// turn, each reading both inputs before it stores either output.
template <typename Sample>
void processBlock(EngineState& state, const ParameterValues& parameters, float sampleRate, const Sample* const* inputs,
                  Sample* const* outputs, std::int32_t sampleFrames);

extern template void processBlock<float>(EngineState&, const ParameterValues&, float, const float* const*,
                                         float* const*, std::int32_t);
extern template void processBlock<double>(EngineState&, const ParameterValues&, float, const double* const*,
                                          double* const*, std::int32_t);

}  // namespace mistvale::reference
