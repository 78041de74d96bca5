/*
 * Keeps a live EngineState inside a plain byte array and forwards each call to it, so the header
 * needs no definition of the state.
 */
#include "dsp/engine/reverb_engine.h"

#include "dsp/engine/engine_state.h"
#include "dsp/engine/sample_loop.h"

#include <new>

namespace mistvale::dsp {

static_assert(sizeof(EngineState) == ReverbEngine::kStateSize, "ReverbEngine::kStateSize is the engine state's size");
static_assert(alignof(EngineState) <= ReverbEngine::kStateAlignment, "ReverbEngine's storage aligns the state");

namespace {

EngineState& engineIn(unsigned char* storage)
{
    // The array's address does not by itself point to the object built there; std::launder yields
    // a pointer that may be dereferenced.
    return *std::launder(reinterpret_cast<EngineState*>(storage));
}

const EngineState& engineIn(const unsigned char* storage)
{
    return *std::launder(reinterpret_cast<const EngineState*>(storage));
}

}  // namespace

// No destructor call matches this construction, so EngineState must own nothing that needs
// releasing.
ReverbEngine::ReverbEngine(EnginePath path)
{
    ::new (static_cast<void*>(state)) EngineState;
    engineIn(state).initialise(path);
}

void ReverbEngine::process(const ParameterValues& values, float sampleRate, const float* const* inputs,
                           float* const* outputs, std::int32_t frames)
{
    runSampleLoop<float>(engineIn(state), values, sampleRate, inputs, outputs, frames);
}

void ReverbEngine::process(const ParameterValues& values, float sampleRate, const double* const* inputs,
                           double* const* outputs, std::int32_t frames)
{
    // Float and double blocks advance the same state, so a switch between them keeps the tail.
    runSampleLoop<double>(engineIn(state), values, sampleRate, inputs, outputs, frames);
}

void ReverbEngine::restart()
{
    engineIn(state).restart();
}

EnginePath ReverbEngine::path() const
{
    return engineIn(state).path();
}

}  // namespace mistvale::dsp
