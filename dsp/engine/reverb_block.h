// One processing call, whatever the plug-in format: the block controls from the five values and
// the host's rate, then the sample loop over the block. Every format reaches it through
// ReverbEngine (reverb_engine.h), so every format turns the same values into the same audio.
#pragma once

#include "dsp/engine/engine_state.h"
#include "dsp/engine/sample_loop.h"

#include <cstdint>

namespace mistvale::dsp {

template <typename Sample>
inline void runReverbBlock(EngineState& state, const ParameterValues& values, float sampleRate,
                           const Sample* const* inputs, Sample* const* outputs, std::int32_t frames)
{
    runSampleLoop<Sample>(state, values, sampleRate, inputs, outputs, frames);
}

}  // namespace mistvale::dsp
