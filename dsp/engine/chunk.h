// A block runs in chunks of frames, each in passes (sample_loop.cpp): what the gathering pass
// hands on to the passes after it, and what the rendering pass carries from frame to frame.
#pragma once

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

// The interpolation points and the "Filter" smoother, lanes left and right.
struct RenderState {
    simd::Pair history0, history1, history2;  // network points, newest first
    simd::Pair filter0, filter1, filter2;     // "Filter" points, newest first
    simd::Pair filterAccum;
    double filterPhase;  // the "Filter" clock
};

}  // namespace mistvale::dsp
