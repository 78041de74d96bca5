// The generated sources: a unit impulse, low-level white noise, silence, and a demo of a few
// seconds of stereo, percussive hits over a swept tone, that shows off a reverb.
#pragma once

#include "tools/render/render_loop.h"

#include <memory>
#include <string>

namespace mistvale::tools {

using namespace formats::vst2;
using namespace host;

// Whether `kind` is one of the four.
bool testSignalKnown(const std::string& kind);

// Null for an unknown kind. The noise is the tool's own generator (a fixed seed), so a given
// length is always the same signal.
std::unique_ptr<FrameSource> testSignal(const std::string& kind, double seconds, double sampleRate);

}  // namespace mistvale::tools
