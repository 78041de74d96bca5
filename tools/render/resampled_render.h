// A render at a rate of its own (--process-rate): the source resampled to `processRate`, rendered
// there through the plug-in (tail included, measured at that rate), and the output resampled back
// to the source's rate, so that a preset makes the same room whatever the file's rate.
#pragma once

#include "tools/render/render_loop.h"

namespace mistvale::tools {

using namespace formats::vst2;
using namespace host;

// As render(), for an effect set to `processRate`. The output holds the source's frames and the
// tail's, at `sourceRate`: with a fixed tail exactly the source's frames and the tail's seconds,
// else the frames rendered at `processRate` in the source's rate. `advanced` counts frames at
// `processRate`.
bool renderAtRate(HostedEffect& effect, double sourceRate, double processRate, FrameSource& source,
                  const FrameSink& sink, const RenderSettings& settings, RenderResult& result, std::string& error);

}  // namespace mistvale::tools
