// The render: the source's frames through the plug-in block by block, then silence for the tail,
// every output frame to the sink as soon as it is known to belong to the output.
#pragma once

#include "host/hosted_effect.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace mistvale::tools {

using namespace formats::vst2;
using namespace host;

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Up to `count` frames; fewer only at the end (or on a read error: then `failed`).
    virtual std::size_t read(double* left, double* right, std::size_t count) = 0;
    virtual bool failed() const { return false; }
    virtual std::uint64_t frames() const = 0;
};

// Receives the output; false stops the render as failed.
using FrameSink = std::function<bool(const double* left, const double* right, std::size_t count)>;

// -96 dBFS, held for half a second, ends an automatic tail; 60 seconds cut it.
constexpr double kTailThreshold = 1.5848931924611134e-05;
constexpr double kTailHoldSeconds = 0.5;
constexpr double kTailCapSeconds = 60.0;

struct RenderSettings {
    int block = 512;
    bool doublePath = false;
    double tailSeconds = -1.0;  // below 0: automatic
    // Told of every block processed: its frames, and whether it belongs to the tail.
    std::function<void(std::size_t frames, bool tail)> advanced;
};

struct RenderResult {
    bool tailCut = false;  // the automatic tail met the cap
};

// The effect must have its sample rate, block size and settings, and be resumed. False when the
// sink fails (with `error` left empty: the sink knows why) or the source does.
bool render(HostedEffect& effect, double sampleRate, FrameSource& source, const FrameSink& sink,
            const RenderSettings& settings, RenderResult& result, std::string& error);

}  // namespace mistvale::tools
