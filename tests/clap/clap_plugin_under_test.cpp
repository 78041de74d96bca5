/*
 * Makes instances of the built CLAP plug-in for the tests and drives it and the VST 2.4 reference
 * over audio. The two run functions take the same kind of input, block sizes and timed changes, so
 * their outputs can be compared. The CLAP side passes a change as an event inside the block, while
 * the VST 2.4 side cuts the block there. Where a seed is given, it is set before the instance is
 * created.
 */
#include "tests/clap/clap_plugin_under_test.h"

#include "tests/support/built_plugin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace mistvale::tests {

const ClapModule& mistvaleClap()
{
    return builtPlugin<ClapModule>("MISTVALE_CLAP", MISTVALE_CLAP_PATH);
}

std::unique_ptr<ClapInstance> newClapInstance(ClapHost& host)
{
    std::string error;
    auto instance = ClapInstance::create(mistvaleClap(), host, nullptr, &error);
    if (!instance) {
        ADD_FAILURE() << "no instance: " << error;
        // ADD_FAILURE does not stop the test, and callers use the result at once, so a null
        // instance must not be returned.
        std::abort();
    }
    return instance;
}

std::unique_ptr<ClapInstance> startedClapInstance(unsigned seed, ClapHost& host, double rate, std::uint32_t maxFrames)
{
    mistvaleClap();  // loaded before the seed is set: loading draws nothing, but keep it out of the way
    reseedRuntime(seed);
    auto instance = newClapInstance(host);
    EXPECT_TRUE(instance->start(rate, maxFrames));
    return instance;
}

void flushValues(ClapInstance& instance, const ParameterValues& values)
{
    ClapEventList events;
    // The position in the table is the parameter id. The bypass is left as it was.
    for (int i = 0; i < kParameterCount; ++i)
        events.addParamValue(0, static_cast<clap_id>(i), values[static_cast<std::size_t>(i)]);
    instance.params().flush(instance.plugin(), events.list(), ClapHost::discardingOutputEvents());
}

template <typename Sample>
Stereo<Sample> runClap(ClapInstance& instance, const Stereo<Sample>& in, const std::vector<int>& blockSizes,
                       const std::vector<TimedChange>& changes)
{
    Stereo<Sample> out(in.frames());
    ClapEventList events;
    std::size_t at = 0, next = 0, change = 0;
    while (at < in.frames()) {
        // Block sizes repeat in turn and the last block is cut: 600 frames with a size of 256 give
        // 256, 256 and 88. The list must not be empty.
        const auto frames = std::min<std::size_t>(blockSizes[next++ % blockSizes.size()], in.frames() - at);
        events.clear();
        // Changes must be sorted by frame. With blocks of 256, a change at 300 goes out in the
        // second block at offset 44.
        for (; change < changes.size() && changes[change].frame < at + frames; ++change)
            events.addParamValue(static_cast<std::uint32_t>(changes[change].frame - at), changes[change].id,
                                 changes[change].value);
        Sample* inputs[] = {const_cast<Sample*>(in.left.data() + at), const_cast<Sample*>(in.right.data() + at)};
        Sample* outputs[] = {out.left.data() + at, out.right.data() + at};
        EXPECT_EQ(instance.process<Sample>(inputs, outputs, static_cast<std::uint32_t>(frames), events.list()),
                  CLAP_PROCESS_CONTINUE);
        at += frames;
    }
    return out;
}

template <typename Sample>
Stereo<Sample> runVst(unsigned seed, float rate, const ParameterValues& values, const Stereo<Sample>& in,
                      const std::vector<int>& blockSizes, const std::vector<TimedChange>& changes)
{
    reseedRuntime(seed);
    auto effect = newInstance();
    effect->setSampleRate(rate);
    setAll(*effect, values);
    effect->resume();
    Stereo<Sample> out;
    std::size_t at = 0, next = 0, change = 0;
    while (at < in.frames()) {
        const std::size_t end = at + std::min<std::size_t>(blockSizes[next++ % blockSizes.size()], in.frames() - at);
        std::size_t from = at;
        do {
            // setParameter takes no frame offset, so a change at 100 in a block of 512 gives runs
            // of 100 and 412. Changes due by now are applied first, which puts the next cut
            // further on and leaves no run empty.
            for (; change < changes.size() && changes[change].frame <= from; ++change)
                effect->setParameter(static_cast<VstInt32>(changes[change].id),
                                     static_cast<float>(changes[change].value));
            const std::size_t until =
                change < changes.size() && changes[change].frame < end ? changes[change].frame : end;
            append(out, run(*effect, slice(in, from, until), {static_cast<int>(until - from)}));
            from = until;
        } while (from < end);
        at = end;
    }
    return out;
}

// The template bodies are in this file, so other files can link to just these instances.
template Stereo<float> runClap(ClapInstance&, const Stereo<float>&, const std::vector<int>&,
                               const std::vector<TimedChange>&);
template Stereo<double> runClap(ClapInstance&, const Stereo<double>&, const std::vector<int>&,
                                const std::vector<TimedChange>&);
template Stereo<float> runVst(unsigned, float, const ParameterValues&, const Stereo<float>&, const std::vector<int>&,
                              const std::vector<TimedChange>&);
template Stereo<double> runVst(unsigned, float, const ParameterValues&, const Stereo<double>&, const std::vector<int>&,
                               const std::vector<TimedChange>&);

}  // namespace mistvale::tests
