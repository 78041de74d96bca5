// Drives the engine directly, on the path under test (tested_path.h), with noise seeds of the
// test's choosing.
#pragma once

#include "dsp/engine/block_controls.h"
#include "dsp/engine/engine_state.h"
#include "dsp/engine/reverb_block.h"
#include "dsp/engine/sample_loop.h"
#include "dsp/parameters.h"
#include "tests/tested_path.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// Builds an engine with chosen noise seeds, runs it block by block, and supplies the signals and
// the tools to compare what comes out. A test passes the engine and a Stereo from impulse or noise
// to processBlock. The engine keeps its state between calls, so a signal cut with slice and
// rejoined with append plays as consecutive blocks. The seeds are written after initialise, so
// they replace whatever it left there.
inline std::unique_ptr<EngineState> seededEngine(std::uint32_t seedL, std::uint32_t seedR)
{
    auto engine = std::make_unique<EngineState>();
    engine->initialise(testedPath());
    engine->noiseStateL = seedL;
    engine->noiseStateR = seedR;
    return engine;
}

template <typename Sample>
struct Stereo {
    std::vector<Sample> left, right;
    explicit Stereo(std::size_t frames = 0) : left(frames), right(frames) {}
    std::size_t frames() const { return left.size(); }
    // Compares values, not bits: 0.0 equals -0.0, and a signal holding a NaN is not even equal to
    // itself.
    bool operator==(const Stereo& other) const { return left == other.left && right == other.right; }
};

// Processes `in` in one block, as a processing call does.
template <typename Sample>
Stereo<Sample> processBlock(EngineState& engine, const ParameterValues& parameters, float sampleRate,
                            const Stereo<Sample>& in)
{
    Stereo<Sample> out(in.frames());
    const Sample* inputs[] = {in.left.data(), in.right.data()};
    Sample* outputs[] = {out.left.data(), out.right.data()};
    runReverbBlock<Sample>(engine, parameters, sampleRate, inputs, outputs, static_cast<std::int32_t>(in.frames()));
    return out;
}

// Deterministic test signals.
template <typename Sample>
Stereo<Sample> impulse(std::size_t frames, double left = 1.0, double right = 0.0)
{
    Stereo<Sample> s(frames);
    // An empty signal has no frame 0 to write to.
    if (frames) {
        s.left[0] = static_cast<Sample>(left);
        s.right[0] = static_cast<Sample>(right);
    }
    return s;
}

template <typename Sample>
Stereo<Sample> noise(std::size_t frames, std::uint32_t seed = 1, double level = 0.5)
{
    Stereo<Sample> s(frames);
    std::uint32_t lcg = seed;
    // Dropping eight bits leaves 0 to 16777215; dividing by 8388608 and subtracting 1 maps that to
    // -1 up to just below 1.
    auto next = [&] { return ((lcg = lcg * 1664525u + 1013904223u) >> 8) / 8388608.0 - 1.0; };
    for (std::size_t i = 0; i < frames; ++i) {
        // Both channels draw from one generator, left first, so they differ, and a shorter signal
        // of the same seed is the start of a longer one.
        s.left[i] = static_cast<Sample>(level * next());
        s.right[i] = static_cast<Sample>(level * next());
    }
    return s;
}

template <typename Sample>
Stereo<Sample> slice(const Stereo<Sample>& s, std::size_t begin, std::size_t end)
{
    // The range is half open and must lie within the signal: slice(s, 0, 3000) and slice(s, 3000,
    // 6000) join without a gap or an overlap.
    Stereo<Sample> part;
    part.left.assign(s.left.begin() + begin, s.left.begin() + end);
    part.right.assign(s.right.begin() + begin, s.right.begin() + end);
    return part;
}

template <typename Sample>
void append(Stereo<Sample>& to, const Stereo<Sample>& part)
{
    to.left.insert(to.left.end(), part.left.begin(), part.left.end());
    to.right.insert(to.right.end(), part.right.begin(), part.right.end());
}

// 64-bit FNV-1a over the samples' bytes: left channel, then right.
template <typename Sample>
std::uint64_t hashOf(const Stereo<Sample>& s)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto* channel : {&s.left, &s.right}) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(channel->data());
        for (std::size_t i = 0; i < channel->size() * sizeof(Sample); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}
