// A block runs in chunks of frames, each in passes (sample_loop.cpp): what the gathering pass
// hands on to the passes after it, and what the rendering pass carries from frame to frame.
#pragma once

#include "dsp/engine/engine_state.h"
#include "dsp/simd/lanes.h"

namespace mistvale::dsp {

constexpr int kChunkFrames = 64;  // at most 32 network steps: a step is never two frames running

constexpr double kClockThreshold = 1.0;
// The first stage hands the smoother minus half the interpolated tail; the second stage's 0.5
// gives back the interpolated value itself.
constexpr double kFirstStageFactor = -0.25;
constexpr double kSecondStageFactor = 0.5;

// Per frame and per network step. The passes take the chunk's frame count and its buffers as
// arguments, not from here: the record goes to other units, after which the compiler could no
// longer keep in registers what it would read from it.
struct Chunk {
    simd::Pair guarded[kChunkFrames];        // the guarded input, for the dry mix; then the float path's output
    simd::Pair noiseAfter[kChunkFrames];     // both noise states after the frame's advance, for the dither
    simd::Pair stepInput[kChunkFrames];      // the accumulators each network step takes, then its shaped point
    simd::Pair derezPosition[kChunkFrames];  // where the first interpolation stands, in both lanes
    int stepFrame[kChunkFrames + 1];         // the frames (of the chunk) that step the network; then -1
};

// The network's points at frame k of the chunk: where its next step lands there, that step's
// shaped point becomes the newest. Always inlined, into each path's rendering pass.
__attribute__((always_inline)) inline void takeStep(const Chunk& chunk, int k, int& step, simd::Pair& h0,
                                                    simd::Pair& h1, simd::Pair& h2)
{
    if (k == chunk.stepFrame[step]) {
        h2 = h1;
        h1 = h0;
        h0 = chunk.stepInput[step++];
    }
}

// One frame of the "Filter" smoother: its gathering and its clock, the points moving on where
// the clock fires. Always inlined, into each path's rendering pass.
__attribute__((always_inline)) inline void smoothFrame(simd::Pair gathered, simd::Pair& accum, double& phase,
                                                       double increment, simd::Pair& f0, simd::Pair& f1, simd::Pair& f2)
{
    accum = gathered + accum;
    phase = phase + increment;
    if (phase > kClockThreshold) {
        f2 = f1;
        f1 = f0;
        f0 = accum;
        accum = _mm_setzero_pd();
        phase = 0.0;
    }
}

// The interpolation points and the "Filter" smoother, lanes left and right.
struct RenderState {
    simd::Pair history0, history1, history2;  // network points, newest first
    simd::Pair filter0, filter1, filter2;     // "Filter" points, newest first
    simd::Pair filterAccum;
    double filterPhase;  // the "Filter" clock
};

// The rendering state as the engine's record keeps it between chunks and blocks. Always inlined,
// so that each path's unit loads and stores it in its own code.
__attribute__((always_inline)) inline RenderState renderStateOf(const EngineState& s)
{
    return {simd::load(s.history[0]),       simd::load(s.history[1]),
            simd::load(s.history[2]),       simd::load(s.filterHistory[0]),
            simd::load(s.filterHistory[1]), simd::load(s.filterHistory[2]),
            simd::load(s.filterAccum),      s.filterPhase};
}

__attribute__((always_inline)) inline void storeRenderState(EngineState& s, const RenderState& r)
{
    simd::store(s.history[0], r.history0);
    simd::store(s.history[1], r.history1);
    simd::store(s.history[2], r.history2);
    simd::store(s.filterHistory[0], r.filter0);
    simd::store(s.filterHistory[1], r.filter1);
    simd::store(s.filterHistory[2], r.filter2);
    simd::store(s.filterAccum, r.filterAccum);
    s.filterPhase = r.filterPhase;
}

}  // namespace mistvale::dsp
