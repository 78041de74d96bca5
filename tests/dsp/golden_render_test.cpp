/*
 * Renders each recorded case on a newly seeded engine, in float and then in double, and compares a
 * hash of the output with the recorded one.
 */
#include "tests/dsp/golden_renders.h"

#include <gtest/gtest.h>

namespace mistvale::tests {

namespace {
template <typename Sample>
std::uint64_t render(const GoldenRender& g)
{
    auto engine = seededEngine(kGoldenSeedL, kGoldenSeedR);
    const Stereo<Sample> in = goldenInput<Sample>(g.signal);
    Stereo<Sample> out = processBlock(*engine, g.parameters, g.sampleRate, slice(in, 0, kGoldenFirstBlock));
    append(out, processBlock(*engine, g.parameters, g.sampleRate, slice(in, kGoldenFirstBlock, kGoldenFrames)));
    return hashOf(out);
}
}  // namespace

TEST(GoldenRender, BothPathsMatchTheRecordedHashes)
{
    for (const GoldenRender& g : kGoldenRenders) {
        // EXPECT lets the loop go on, so one run reports each case and path that differs.
        EXPECT_EQ(hex(render<float>(g)), hex(g.floatHash)) << g.name << ", float path";
        EXPECT_EQ(hex(render<double>(g)), hex(g.doubleHash)) << g.name << ", double path";
    }
}

}  // namespace mistvale::tests
