// The two paths of the engine: which one an instance takes, and that they sound the same to the
// last bit, whatever the blocks, the settings and the input.
#include "dsp/simd/processor.h"
#include "tests/support/engine_harness.h"
#include "tests/support/grid_cells.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// An engine of the test's choice of path, on fixed noise seeds.
std::unique_ptr<EngineState> engineOn(EnginePath path)
{
    auto engine = std::make_unique<EngineState>();
    engine->initialise(path);
    engine->noiseStateL = 3u;
    engine->noiseStateR = 4u;
    return engine;
}

::testing::AssertionResult sameNetwork(const ReverbNetwork& a, const ReverbNetwork& b)
{
    if (std::memcmp(a.rowFeedback, b.rowFeedback, sizeof a.rowFeedback) != 0 ||
        std::memcmp(a.columnFeedback, b.columnFeedback, sizeof a.columnFeedback) != 0)
        return ::testing::AssertionFailure() << "feedback differs";
    for (int line = 0; line < kLineCount; ++line) {
        if (linePosition(a, line) != linePosition(b, line))
            return ::testing::AssertionFailure() << "position of line " << line << " differs";
        for (int p = 0; p < lineLength[line]; ++p) {
            const auto x = lineValues(a, line, p), y = lineValues(b, line, p);
            if (!x || !y || *x != *y)
                return ::testing::AssertionFailure() << "line " << line << " at " << p << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(EnginePath, AnEngineRunsThePathUnderTest)
{
    EXPECT_EQ(seededEngine(1u, 2u)->path(), testedPath());
    EXPECT_EQ(fastestPath(), simd::processorRunsAvx() ? EnginePath::avx : EnginePath::sse2);
    // A state never initialised (all zeros) is on the SSE2 path, which every processor runs.
    EXPECT_EQ(std::make_unique<EngineState>()->path(), EnginePath::sse2);
}

TEST(EnginePath, ARestartKeepsThePath)
{
    for (const EnginePath path : {EnginePath::sse2, EnginePath::avx}) {
        auto engine = engineOn(path);
        const EnginePath taken = engine->path();
        processBlock(*engine, kDefaultParameterValues, 48000.0f, noise<float>(1000));
        engine->restart();
        EXPECT_EQ(engine->path(), taken);
        auto fresh = engineOn(path);
        fresh->noiseStateL = engine->noiseStateL;
        fresh->noiseStateR = engine->noiseStateR;
        EXPECT_EQ(processBlock(*engine, kDefaultParameterValues, 48000.0f, noise<double>(3000, 5)),
                  processBlock(*fresh, kDefaultParameterValues, 48000.0f, noise<double>(3000, 5)));
    }
}

// Blocks of every parity and size around the chunks (the AVX path runs a chunk's steps in pairs
// and an odd one alone), random settings, both sample types in turn on one state.
TEST(EnginePath, BothPathsGiveTheSameBits)
{
    if (!simd::processorRunsAvx()) GTEST_SKIP() << "AVX path: this processor (or its system) does not run AVX";
    auto sse2 = engineOn(EnginePath::sse2), avx = engineOn(EnginePath::avx);
    ASSERT_EQ(sse2->path(), EnginePath::sse2);
    ASSERT_EQ(avx->path(), EnginePath::avx);
    std::mt19937 random(19);
    const int sizes[] = {1, 2, 3, 63, 64, 65, 127, 128, 129, 511, 512, 4096};
    for (int block = 0; block < 300; ++block) {
        ParameterValues p;
        for (float& value : p) value = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        if (block % 3 == 0) p = kDefaultParameterValues;  // a step every second frame: the most pairs
        const int frames = sizes[random() % std::size(sizes)];
        const float rate = block % 5 == 0 ? 96000.0f : 44100.0f;
        if (block % 2) {
            const Stereo<float> in = noise<float>(static_cast<std::size_t>(frames), static_cast<std::uint32_t>(block));
            ASSERT_EQ(processBlock(*sse2, p, rate, in), processBlock(*avx, p, rate, in)) << "block " << block;
        } else {
            const Stereo<double> in =
                noise<double>(static_cast<std::size_t>(frames), static_cast<std::uint32_t>(block));
            ASSERT_EQ(processBlock(*sse2, p, rate, in), processBlock(*avx, p, rate, in)) << "block " << block;
        }
        ASSERT_TRUE(sameNetwork(sse2->network, avx->network)) << "after block " << block;
    }
}
