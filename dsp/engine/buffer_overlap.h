// Whether a block's buffers let it run in chunks. A chunk reads all its inputs before it writes
// any output, so buffers given in place or crossed (an output over the other input) are safe;
// buffers that overlap in any other way (the float path stores two frames of a channel at once,
// so the outputs count too) are run a frame per chunk, which is the frame-by-frame order itself.
// Always inlined, so that each path's unit tests its buffers in its own processing call.
#pragma once

#include "dsp/engine/chunk.h"
#include "dsp/engine/engine_state.h"

#include <cstdint>
#include <functional>

namespace mistvale::dsp {

// True when an output shares memory with an input, or the outputs with each other, other than
// as the same buffer.
template <typename Sample>
__attribute__((always_inline)) inline bool overlapsOtherwise(const Sample* const* inputs, Sample* const* outputs,
                                                             std::int32_t frames)
{
    const std::less<const Sample*> before;
    const auto overlap = [&](const Sample* a, const Sample* b) {
        return a != b && before(a, b + frames) && before(b, a + frames);
    };
    for (int o = 0; o < 2; ++o) {
        for (int i = 0; i < 2; ++i) {
            if (overlap(outputs[o], inputs[i])) return true;
        }
    }
    return overlap(outputs[0], outputs[1]);
}

// The frames of the block's chunks, with the state's cells settled for it (a record that has
// moved since its cells were placed gets them to their boundary first).
template <typename Sample>
__attribute__((always_inline)) inline std::int32_t chunkFramesFor(EngineState& s, const Sample* const* inputs,
                                                                  Sample* const* outputs, std::int32_t frames)
{
    const std::int32_t chunkFrames = overlapsOtherwise(inputs, outputs, frames) ? 1 : kChunkFrames;
    s.network.settle();
    return chunkFrames;
}

}  // namespace mistvale::dsp
