// The built VST3 bundle, loaded once per test process through our own VST3 host (host/), beside
// the built VST 2.4 plug-in that it must equal bit for bit.
#pragma once

#include "host/vst3_module.h"
#include "tests/support/engine_harness.h"
#include "tests/support/plugin_under_test.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>
#include <vector>

namespace mistvale::tests {

using namespace dsp;
using namespace formats::vst2;
using namespace formats::vst3;
using namespace host;

constexpr ParamID kBypassId = 100;
constexpr int32 kMaxBlock = 4096;

const Vst3Module& mistvaleVst3();

// A new, initialised instance (the test fails and the process ends if there is none).
std::unique_ptr<Vst3Instance> newVst3Instance();

// A new instance with its stereo buses, set up for `rate` and blocks of up to `maxBlock` frames
// on the path of `sampleSize`, and started.
std::unique_ptr<Vst3Instance> startedVst3Instance(double rate = 44100.0, int32 maxBlock = kMaxBlock,
                                                  int32 sampleSize = kSample32);

// A parameter change at a frame of the whole signal.
struct Automation {
    std::size_t frame;
    ParamID id;
    double value;
};

// Processes `in` through the VST3 instance in blocks of the given sizes (cycled), each block
// carrying the automation that falls into it at its offset. Every call must answer kResultOk.
template <typename Sample>
Stereo<Sample> runVst3(Vst3Instance& plugin, const Stereo<Sample>& in, const std::vector<int>& blockSizes = {512},
                       const std::vector<Automation>& automation = {})
{
    Stereo<Sample> out(in.frames());
    std::size_t at = 0, next = 0, change = 0;
    vst3host::ParameterChangeList changes;
    while (at < in.frames()) {
        const auto frames = std::min<std::size_t>(blockSizes[next++ % blockSizes.size()], in.frames() - at);
        changes.clear();
        for (; change < automation.size() && automation[change].frame < at + frames; ++change)
            changes.add(automation[change].id, static_cast<int32>(automation[change].frame - at),
                        automation[change].value);
        Sample* inputs[] = {const_cast<Sample*>(in.left.data() + at), const_cast<Sample*>(in.right.data() + at)};
        Sample* outputs[] = {out.left.data() + at, out.right.data() + at};
        if (plugin.process(inputs, outputs, static_cast<int32>(frames), &changes) != kResultOk) {
            ADD_FAILURE() << "process failed at frame " << at;
            return out;
        }
        at += frames;
    }
    return out;
}

// The same through the VST 2.4 plug-in: each change given to setParameter at its frame, the
// blocks split there. Table parameters only: VST 2.4 has no bypass.
template <typename Sample>
Stereo<Sample> runVst2(HostedEffect& effect, const Stereo<Sample>& in, const std::vector<int>& blockSizes,
                       const std::vector<Automation>& automation)
{
    std::vector<int> sizes;
    std::size_t at = 0, next = 0;
    while (at < in.frames()) {
        const auto frames = std::min<std::size_t>(blockSizes[next++ % blockSizes.size()], in.frames() - at);
        std::size_t from = at;
        for (const Automation& a : automation)
            if (a.frame > from && a.frame < at + frames) {
                sizes.push_back(static_cast<int>(a.frame - from));
                from = a.frame;
            }
        sizes.push_back(static_cast<int>(at + frames - from));
        at += frames;
    }
    Stereo<Sample> out(in.frames());
    at = 0;
    std::size_t change = 0;
    for (int size : sizes) {
        for (; change < automation.size() && automation[change].frame <= at; ++change)
            effect.setParameter(static_cast<VstInt32>(automation[change].id),
                                static_cast<float>(automation[change].value));
        const Stereo<Sample> part = run(effect, slice(in, at, at + size), {size});
        std::copy(part.left.begin(), part.left.end(), out.left.begin() + static_cast<std::ptrdiff_t>(at));
        std::copy(part.right.begin(), part.right.end(), out.right.begin() + static_cast<std::ptrdiff_t>(at));
        at += size;
    }
    return out;
}

}  // namespace mistvale::tests
