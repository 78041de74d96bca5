// The per-frame algorithm behind both processing entry points. Per frame: guard the input,
// gather it at the "Derez" rate, step the network and shape its tail when that clock fires,
// interpolate back to the host rate, gather again into the "Filter" smoother, interpolate once
// more and mix with the dry input. All of it runs in double; the paths differ only in the
// output stage (float: dither and one rounding; double: stored as it is).
#pragma once

#include "dsp/engine/engine_state.h"
#include "dsp/parameters.h"

#include <cstdint>

namespace mistvale::dsp {

// One processing call on the state's path: the block controls from the values and the rate,
// then the frames. The output is that of running the frames one by one, each reading both inputs
// before it stores either output, so in-place and crossed buffers are safe (and so is any other
// overlap, which is run frame by frame). A block of 0 frames or fewer touches nothing.
template <typename Sample>
void runSampleLoop(EngineState& state, const ParameterValues& values, float sampleRate, const Sample* const* inputs,
                   Sample* const* outputs, std::int32_t sampleFrames);

extern template void runSampleLoop<float>(EngineState&, const ParameterValues&, float, const float* const*,
                                          float* const*, std::int32_t);
extern template void runSampleLoop<double>(EngineState&, const ParameterValues&, float, const double* const*,
                                           double* const*, std::int32_t);

}  // namespace mistvale::dsp
