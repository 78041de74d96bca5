// The built plug-in file, loaded once per test process through our own host, as a DAW would.
#pragma once

#include "host/hosted_effect.h"
#include "tests/support/engine_harness.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace mistvale::tests {

using namespace dsp;
using namespace formats::vst2;
using namespace host;

const PluginLibrary& mistvaleLibrary();

// A new, opened instance through VSTPluginMain (or the given entry name).
std::unique_ptr<HostedEffect> newInstance(const char* entryName = "VSTPluginMain");

struct NoiseSeeds {
    std::uint32_t left;
    std::uint32_t right;
};

// Seeds the C runtime's generator, which the plug-in shares with this process, so that the next
// instance starts from known noise states; returns those states.
NoiseSeeds reseedRuntime(unsigned seed);

// Sets every parameter, in the order of the table.
inline void setAll(HostedEffect& effect, const ParameterValues& p)
{
    for (VstInt32 i = 0; i < kParameterCount; ++i) effect.setParameter(i, p[static_cast<std::size_t>(i)]);
}

// Processes `in` through the plug-in in blocks of the given sizes (cycled), on one path.
template <typename Sample>
Stereo<Sample> run(HostedEffect& effect, const Stereo<Sample>& in, const std::vector<int>& blockSizes = {512})
{
    Stereo<Sample> out(in.frames());
    std::size_t at = 0, next = 0;
    while (at < in.frames()) {
        const auto frames = std::min<std::size_t>(blockSizes[next++ % blockSizes.size()], in.frames() - at);
        Sample* inputs[] = {const_cast<Sample*>(in.left.data() + at), const_cast<Sample*>(in.right.data() + at)};
        Sample* outputs[] = {out.left.data() + at, out.right.data() + at};
        if constexpr (std::is_same_v<Sample, float>)
            effect.processReplacing(inputs, outputs, static_cast<VstInt32>(frames));
        else
            effect.processDoubleReplacing(inputs, outputs, static_cast<VstInt32>(frames));
        at += frames;
    }
    return out;
}

}  // namespace mistvale::tests
