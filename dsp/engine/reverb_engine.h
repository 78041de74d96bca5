// The engine as a plug-in holds it: the whole state by value, in storage of the state's size and
// alignment, so that a format's units see neither the network, its layouts nor the vector
// types, and the engine still lives inside the instance with nothing allocated. A block costs
// one call more than the engine run directly, once per block.
#pragma once

#include "dsp/engine/engine_path.h"
#include "dsp/parameters.h"

#include <cstddef>
#include <cstdint>

namespace mistvale::dsp {

class ReverbEngine {
public:
    // The state's size and alignment on every target (reverb_engine.cpp checks them).
    static constexpr std::size_t kStateSize = 271112;
    static constexpr std::size_t kStateAlignment = 8;

    // Initialised on `path` where the processor runs it, else the widest narrower path: the last
    // step draws the two noise seeds from the C runtime's generator, left then right.
    explicit ReverbEngine(EnginePath path = fastestPath());
    ReverbEngine(const ReverbEngine&) = delete;
    ReverbEngine& operator=(const ReverbEngine&) = delete;

    // One block at these values and this rate: the block controls, then the sample loop over all
    // `frames`. Inputs and outputs may be the same buffers.
    void process(const ParameterValues& values, float sampleRate, const float* const* inputs, float* const* outputs,
                 std::int32_t frames);
    void process(const ParameterValues& values, float sampleRate, const double* const* inputs, double* const* outputs,
                 std::int32_t frames);

    // A fresh start: the tail cleared, the noise running on, the path kept, no call into the C
    // runtime.
    void restart();

    EnginePath path() const;

private:
    alignas(kStateAlignment) unsigned char state[kStateSize];
};

}  // namespace mistvale::dsp
