/*
 * Picks the engine path the processor can run and brings the state record to its start: the path
 * decides the network's cell layout, restart() resets the signal memory, and the noise is seeded
 * last.
 */
#include "dsp/engine/engine_state.h"

#include "dsp/engine/noise.h"
#include "dsp/simd/processor.h"

#include <cstdlib>

namespace mistvale::dsp {

EnginePath fastestPath()
{
    return runnablePath(EnginePath::avx512);
}

EnginePath runnablePath(EnginePath wanted)
{
    if (wanted == EnginePath::avx512 && simd::processorRunsAvx512()) return EnginePath::avx512;
    // A refused AVX-512 request also passes this test, so it tries AVX before SSE2.
    if (wanted != EnginePath::sse2 && simd::processorRunsAvx()) return EnginePath::avx;
    return EnginePath::sse2;
}

void EngineState::initialise(EnginePath wanted)
{
    chosenPath = runnablePath(wanted);
    network.clear(chosenPath == EnginePath::sse2 ? CellLayout::interleaved : CellLayout::guarded);
    restart();
    noiseStateL = seedNoise(std::rand);
    noiseStateR = seedNoise(std::rand);
}

void EngineState::restart()
{
    network.clear(network.layout);
    for (int k = 0; k < 3; ++k) history[k][0] = history[k][1] = filterHistory[k][0] = filterHistory[k][1] = 0.0;
    inputAccum[0] = inputAccum[1] = 0.0;
    filterAccum[0] = filterAccum[1] = 0.0;
    // Clocks fire strictly above 1, so even the slowest increment, 1/10000, fires on the first
    // frame.
    derezPhase = 1.0;
    filterPhase = 1.0;
}

}  // namespace mistvale::dsp
