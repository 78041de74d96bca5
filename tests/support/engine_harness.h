// Drives the engine directly, on the path under test (tested_path.h), with noise seeds of the
// test's choosing.
#pragma once

#include "dsp/engine/block_controls.h"
#include "dsp/engine/engine_state.h"
#include "dsp/engine/sample_loop.h"
#include "dsp/parameters.h"
#include "tests/support/stereo.h"
#include "tests/support/tested_path.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace mistvale::tests {

using namespace dsp;

inline std::unique_ptr<EngineState> seededEngine(std::uint32_t seedL, std::uint32_t seedR)
{
    auto engine = std::make_unique<EngineState>();
    engine->initialise(testedPath());
    engine->noiseStateL = seedL;
    engine->noiseStateR = seedR;
    return engine;
}

// Processes `in` in one block, as a processing call does.
template <typename Sample>
Stereo<Sample> processBlock(EngineState& engine, const ParameterValues& parameters, float sampleRate,
                            const Stereo<Sample>& in)
{
    Stereo<Sample> out(in.frames());
    const Sample* inputs[] = {in.left.data(), in.right.data()};
    Sample* outputs[] = {out.left.data(), out.right.data()};
    runSampleLoop<Sample>(engine, parameters, sampleRate, inputs, outputs, static_cast<std::int32_t>(in.frames()));
    return out;
}

}  // namespace mistvale::tests
