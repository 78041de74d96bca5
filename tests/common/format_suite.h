// What the cases of the suite over every format share: the fixture that hands each case its
// format, the groups' instantiation, instances started beside an engine on the same noise seeds,
// and the runs of a signal through either.
#pragma once

#include "formats/common/effect_processor.h"
#include "formats/common/narrow_to_float.h"
#include "tests/common/format_under_test.h"
#include "tests/support/engine_harness.h"
#include "tests/support/plugin_under_test.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace mistvale::tests {

using namespace dsp;
using namespace formats;
using namespace formats::vst2;
using namespace host;

// A case of a group, on the format of this program.
class FormatCase : public ::testing::TestWithParam<const FormatUnderTest*> {
protected:
    void SetUp() override { format().load(); }
    const FormatUnderTest& format() const { return *GetParam(); }
    const FormatOffers& offers() const { return GetParam()->offers; }
};

// This program's format if it offers what a group needs (every format for none), else nothing:
// a group that does not apply to a format is not instantiated for it.
inline std::vector<const FormatUnderTest*> formatsOffering(bool FormatOffers::*offer = nullptr)
{
    const FormatUnderTest& format = formatUnderTest();
    if (offer && !(format.offers.*offer)) return {};
    return {&format};
}

inline std::string formatName(const ::testing::TestParamInfo<const FormatUnderTest*>& info)
{
    return info.param->name();
}

// A group's cases, for this program's format where it offers `offer` (nullptr: always).
#define MISTVALE_FOR_EVERY_FORMAT(Group, offer)                                                                        \
    GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Group);                                                              \
    INSTANTIATE_TEST_SUITE_P(, Group, ::testing::ValuesIn(formatsOffering(offer)), formatName)

// An instance, started, and an engine on the noise seeds it drew.
struct Twin {
    std::unique_ptr<InstanceUnderTest> plugin;
    std::unique_ptr<EngineState> engine;
};

inline Twin startedTwin(const FormatUnderTest& format, unsigned seed, double rate = 44100.0,
                        std::int32_t maxFrames = 4096)
{
    const NoiseSeeds seeds = reseedRuntime(seed);
    auto plugin = format.create();
    EXPECT_TRUE(plugin->start(rate, maxFrames)) << "at " << rate << " Hz";
    // The engine's own initialisation draws on the generator too: only once the instance has.
    return {std::move(plugin), seededEngine(seeds.left, seeds.right)};
}

inline void setAll(InstanceUnderTest& plugin, const ParameterValues& values)
{
    for (int i = 0; i < kParameterCount; ++i) plugin.set(i, values[static_cast<std::size_t>(i)]);
}

// A host's change at a frame of the whole signal.
struct FrameChange {
    std::size_t frame;
    int index;
    double value;
};

// `in` through the instance in calls of the given sizes (cycled), each change at its frame: within
// the call it falls in where the format takes changes within a call, else before a call that
// starts there (the call cut at the change). Every call must be taken.
template <typename Sample>
Stereo<Sample> runThrough(InstanceUnderTest& plugin, const FormatOffers& offers, const Stereo<Sample>& in,
                          const std::vector<int>& blocks = {512}, const std::vector<FrameChange>& changes = {})
{
    Stereo<Sample> out(in.frames());
    std::size_t at = 0, next = 0, change = 0;
    while (at < in.frames()) {
        std::size_t end =
            at + std::min<std::size_t>(static_cast<std::size_t>(blocks[next++ % blocks.size()]), in.frames() - at);
        for (std::size_t from = at; from < end;) {
            std::size_t until = end;
            std::vector<BlockChange> now;
            for (; change < changes.size() && changes[change].frame < end; ++change) {
                if (!offers.changesWithinACall && changes[change].frame > from) {
                    until = changes[change].frame;
                    break;
                }
                const auto offset =
                    static_cast<std::int32_t>(changes[change].frame > from ? changes[change].frame - from : 0);
                now.push_back({offset, changes[change].index, changes[change].value});
            }
            Sample* inputs[] = {const_cast<Sample*>(in.left.data() + from),
                                const_cast<Sample*>(in.right.data() + from)};
            Sample* outputs[] = {out.left.data() + from, out.right.data() + from};
            const auto prepared = plugin.prepare(now);
            EXPECT_TRUE(plugin.process(inputs, outputs, static_cast<std::int32_t>(until - from), prepared.get()))
                << "the call at frame " << from;
            from = until;
        }
        at = end;
    }
    return out;
}

// The same signal through the engine: one block between changes, each change the float the
// VST 2.4 setParameter would be given (the bypass is no engine's).
template <typename Sample>
Stereo<Sample> runEngine(EngineState& engine, ParameterValues values, double rate, const Stereo<Sample>& in,
                         const std::vector<FrameChange>& changes = {})
{
    Stereo<Sample> out;
    std::size_t at = 0, change = 0;
    while (at < in.frames()) {
        for (; change < changes.size() && changes[change].frame <= at; ++change)
            if (changes[change].index < kParameterCount)
                values[static_cast<std::size_t>(changes[change].index)] = narrowToFloat(changes[change].value);
        const std::size_t until = change < changes.size() ? std::min(changes[change].frame, in.frames()) : in.frames();
        append(out, processBlock(engine, values, narrowToFloat(rate), slice(in, at, until)));
        at = until;
    }
    return out;
}

// Calls `check` with a float, then (where the format runs it) a double: each case on every path.
template <typename Check>
void onEveryPath(const FormatOffers& offers, Check check)
{
    {
        SCOPED_TRACE("32-bit");
        check(float{});
    }
    if (offers.doublePath) {
        SCOPED_TRACE("64-bit");
        check(double{});
    }
}

}  // namespace mistvale::tests
