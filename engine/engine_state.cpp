/*
 * Zeroes the engine's histories and accumulators and reseeds the noise.
 */
#include "engine/engine_state.h"

#include "engine/noise.h"
#include "network/exact_arithmetic.h"

#include <algorithm>
#include <cstdlib>

void EngineState::initialise()
{
    network.clear();
    for (double* history : {historyL, historyR, filterHistoryL, filterHistoryR}) std::fill(history, history + 3, 0.0);
    inputAccumL = inputAccumR = 0.0;
    filterAccumL = filterAccumR = 0.0;
    // A clock fires above 1.0, so a positive increment fires it on the first frame.
    derezPhase = 1.0;
    filterPhase = 1.0;
    noiseStateL = seedNoise(std::rand);
    noiseStateR = seedNoise(std::rand);
}
