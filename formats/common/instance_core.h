// One plug-in instance as every format holds it: the parameter values as the host wrote them,
// the engine and the rate it runs at, and what a format asks of them (a block of audio, the
// state chunk, the tail). A format's glue holds one by value and maps its host's calls onto it;
// the VST3 and CLAP plug-ins hold it inside the EffectProcessor, which adds changes at frames of
// a block and a host bypass. Everything here is real-time safe: no allocation, no lock, no throw.
#pragma once

#include "dsp/engine/reverb_engine.h"
#include "dsp/parameters.h"
#include "formats/common/state_chunk.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace mistvale::formats {

class InstanceCore {
public:
    // The parameters at their defaults, 44100 Hz, and the engine initialised, on `path` where the
    // processor runs it: the last step draws the two noise seeds from the C runtime's generator,
    // left then right, the only draws an instance ever makes.
    explicit InstanceCore(dsp::EnginePath path = dsp::fastestPath());

    InstanceCore(const InstanceCore&) = delete;
    InstanceCore& operator=(const InstanceCore&) = delete;

    // Any thread, while the audio thread processes: a value is stored as given (no clamping, no
    // smoothing) and reaches the engine at the start of the next block. An index outside the
    // table writes nothing and reads 0.
    void setParameter(int index, float value);
    float parameter(int index) const;
    // Inline, one load a value: a processing call reads them with no call and no loop.
    ParameterValues values() const { return valuesAt(std::make_index_sequence<kParameterCount>()); }
    void setValues(const ParameterValues& values);

    // The rate, a float as the VST 2.4 effSetSampleRate takes it, kept as given.
    void setSampleRate(float rate) { sampleRate.store(rate, std::memory_order_relaxed); }
    float rate() const { return sampleRate.load(std::memory_order_relaxed); }

    // One block: every value and the rate read once, before the first frame, then the engine over
    // all `frames` of it in one go. The engine is never reset here, so a tail sounds on across
    // blocks, rate changes and restored states. Inputs and outputs may be the same buffers.
    template <typename Sample>
    void process(const Sample* const* inputs, Sample* const* outputs, std::int32_t frames)
    {
        process<Sample>(inputs, outputs, frames, rate());
    }
    // The same at a rate the format's platform keeps itself (VST 2.4's base class).
    template <typename Sample>
    void process(const Sample* const* inputs, Sample* const* outputs, std::int32_t frames, float blockRate)
    {
        engine.process(values(), blockRate, inputs, outputs, frames);
    }

    // Not while processing: a fresh start for a host that asks for one in so many words (the tail
    // cleared, the noise running on, no call into the C runtime).
    void restart() { engine.restart(); }

    // The state chunk of the values now, and the values of one: each held to its range, bytes after
    // the chunk ignored; fewer than kStateChunkSize bytes (or none) are refused, changing nothing.
    StateChunk chunk() const { return encodeStateChunk(values()); }
    bool restoreChunk(const unsigned char* bytes, std::size_t size);

    // Frames the reverb sounds on after its input stops, at the values and the rate now
    // (tail_length.h).
    std::uint64_t tailFrames() const;

private:
    // The host's thread writes these while the audio thread reads them once per block.
    using Value = std::atomic<float>;
    static_assert(Value::is_always_lock_free, "parameters and the rate must never take a lock");

    template <std::size_t... index>
    ParameterValues valuesAt(std::index_sequence<index...>) const
    {
        return {{parameters[index].load(std::memory_order_relaxed)...}};
    }

    Value parameters[kParameterCount];
    Value sampleRate{44100.0f};
    dsp::ReverbEngine engine;
};

}  // namespace mistvale::formats
