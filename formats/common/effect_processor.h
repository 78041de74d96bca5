// The instance core with what the formats that have them add on top (VST3, CLAP): parameter
// changes at frames within a block, and a host bypass. A change takes effect at its frame by
// splitting the block there: each part is one block of the core with the values current then, so
// the output is, bit for bit, the VST 2.4 plug-in's given the same values between the same parts.
// The bypass fades between the engine's output and the input over a few milliseconds, and the
// engine runs on underneath, so that its tail is current when the bypass ends.
#pragma once

#include "dsp/parameters.h"
#include "formats/common/instance_core.h"
#include "formats/common/saved_state.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace mistvale::formats {

// A change that a host hands over at a frame of the block.
struct ParameterChange {
    std::int32_t offset;  // frame in the block; the processor clamps it to the block
    int index;            // 0 to kParameterCount - 1: a table parameter; kBypassIndex: the bypass
    double value;         // a table parameter's value as the VST 2.4 setParameter takes it
                          // (converted to float, stored unclamped); the bypass: on at >= 0.5
};

constexpr int kBypassIndex = kParameterCount;

// The changes of one call, in the host's time order; next() gives them one by one and false at
// the end. A format's adapter walks its own lists without allocating (VST3: a merge of its
// per-parameter queues; CLAP: its event list).
class ParameterChanges {
public:
    virtual bool next(ParameterChange& change) = 0;

protected:
    ~ParameterChanges() = default;
};

class EffectProcessor {
public:
    // The core as InstanceCore starts it, the bypass off, not prepared.
    EffectProcessor() = default;

    EffectProcessor(const EffectProcessor&) = delete;
    EffectProcessor& operator=(const EffectProcessor&) = delete;

    // The values, the rate and the tail are the core's.
    InstanceCore& core() { return instance; }
    const InstanceCore& core() const { return instance; }

    // Main thread, not while processing: the rate (kept as given) and the longest block to come
    // (at least 1); sets aside the scratch memory the bypass and its fades need. False, changing
    // nothing, if `maxFrames` is below 1 or the memory cannot be had. May be called again.
    bool prepare(float sampleRate, std::int32_t maxFrames);
    bool prepared() const { return scratchFrames > 0; }

    // Any thread.
    void setBypass(bool on);  // the fade starts at the next frame processed
    bool bypass() const { return bypassOn.load(std::memory_order_relaxed); }
    void apply(const ParameterChange& change);  // a change outside any block (a flush); unknown index: ignored
    // A table parameter's value or the bypass (0 or 1) as a host reads it; 0 for another index.
    double value(int index) const;

    // The values and the bypass as a saved state holds them, and back: the values as a restored
    // chunk gives them (each held to its range), the bypass as saved; the program is the format's.
    SavedState saved() const;
    void restore(const SavedState& state);

    // Not while processing: the engine back to a fresh start (the tail cleared, the noise runs
    // on), any fade finished.
    void restart();

    // One processing call, real-time safe: no allocation, no lock, no throw. Each change applies
    // at its offset, clamped to [the previous change's offset, frames] (at `frames`: after the
    // last frame, before the next call). A call longer than the prepared maxFrames runs in
    // pieces. frames <= 0 only applies the changes, touches no buffer (any pointer may be null)
    // and returns true. With frames > 0: false, touching no buffer and no engine state, when not
    // prepared or any channel pointer is null (the changes are still applied). With the bypass
    // off and no fade running, the output is exactly the engine's; with it on, exactly the input,
    // but for a subnormal input sample, which becomes a zero of its sign; each switch fades over
    // kBypassFadeSeconds (its samples flushed the same way). Inputs and outputs may be the same
    // buffers.
    template <typename Sample>
    bool process(const Sample* const* inputs, Sample* const* outputs, std::int32_t frames, ParameterChanges* changes);

    static constexpr double kBypassFadeSeconds = 0.005;
    std::int32_t bypassFadeFrames() const { return fadeFrames; }  // at the prepared rate, at least 1

private:
    static_assert(std::atomic<bool>::is_always_lock_free, "the bypass must never take a lock");

    template <typename Sample>
    void runPiece(const Sample* const* inputs, Sample* const* outputs, std::int32_t frames);
    template <typename Sample>
    Sample* scratch(int channel);

    InstanceCore instance;
    std::atomic<bool> bypassOn{false};
    std::int32_t fadeFrames = 1;
    std::int32_t fadePosition = 0;            // 0: the engine's output, fadeFrames: the input
    std::int32_t scratchFrames = 0;           // the longest piece; 0 until prepared
    std::unique_ptr<float[]> floatScratch;    // the input of a piece, both channels, kept before the
    std::unique_ptr<double[]> doubleScratch;  // engine may overwrite it in place
};

extern template bool EffectProcessor::process<float>(const float* const*, float* const*, std::int32_t,
                                                     ParameterChanges*);
extern template bool EffectProcessor::process<double>(const double* const*, double* const*, std::int32_t,
                                                      ParameterChanges*);

}  // namespace mistvale::formats
