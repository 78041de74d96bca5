// All per-instance DSP memory, in one fixed-size record: no pointers, nothing allocated apart
// from the effect object itself, so no sample rate or block size ever needs a reallocation.
// The VST effect never resets it after initialisation: a tail left in the lines keeps sounding
// through suspend/resume, rate changes and state restores. Only a host that asks for a fresh start
// in so many words (LV2's activate after deactivate) gets restart().
//
// The channel pairs are stored as lane pairs (element 0 left, element 1 right), the form in
// which the sample loop computes them.
#pragma once

#include "dsp/engine/engine_path.h"
#include "dsp/network/reverb_network.h"

#include <cstdint>
#include <type_traits>

namespace mistvale::dsp {

struct EngineState {
    ReverbNetwork network;
    double history[3][2];        // network-rate points, newest first
    double inputAccum[2];        // input gathered since the last network step
    double derezPhase;           // network clock; fires when it passes 1
    double filterHistory[3][2];  // "Filter" smoother points, newest first
    double filterAccum[2];
    double filterPhase;         // "Filter" clock
    std::uint32_t noiseStateL;  // xorshift states, never 0
    std::uint32_t noiseStateR;
    EnginePath chosenPath;  // on the guarded layout: AVX or AVX-512

    // Clears everything, starts both clocks at 1 so the very first frame steps both stages, and
    // seeds the noise states from the C runtime's generator, left first. The path is the given
    // one where the processor runs it, else the widest narrower one it runs (runnablePath).
    void initialise(EnginePath wanted = fastestPath());

    // SSE2 on the interleaved cells (a state never initialised too); on the guarded ones, AVX-512
    // where initialise() chose it, AVX otherwise.
    EnginePath path() const
    {
        if (network.layout != CellLayout::guarded) return EnginePath::sse2;
        return chosenPath == EnginePath::avx512 ? EnginePath::avx512 : EnginePath::avx;
    }

    // Everything back to how initialise() leaves it, except the noise states, which run on, and
    // the path, which stays: a fresh start for a host that asks for one, with no call into the C
    // runtime.
    void restart();
};

static_assert(std::is_trivially_copyable_v<EngineState>, "the engine state is plain values only");

}  // namespace mistvale::dsp
