// The two paths of the engine: which one an instance takes, and that they sound the same to the
// last bit, whatever the blocks, the settings and the input.
#include "dsp/simd/processor.h"
#include "tests/support/engine_harness.h"
#include "tests/support/grid_cells.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace mistvale::tests {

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
    const bool avx = simd::processorRunsAvx(), avx512 = simd::processorRunsAvx512();
    EXPECT_TRUE(avx || !avx512);
    EXPECT_EQ(fastestPath(), avx512 ? EnginePath::avx512 : avx ? EnginePath::avx : EnginePath::sse2);
    // A path wanted is taken where it runs, else the widest narrower one that does.
    const struct {
        EnginePath wanted, taken;
    } cases[] = {
        {EnginePath::sse2, EnginePath::sse2},
        {EnginePath::avx, avx ? EnginePath::avx : EnginePath::sse2},
        {EnginePath::avx512, fastestPath()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runnablePath(c.wanted), c.taken);
        EXPECT_EQ(engineOn(c.wanted)->path(), c.taken);
    }
    // A state never initialised (all zeros) is on the SSE2 path, which every processor runs.
    EXPECT_EQ(std::make_unique<EngineState>()->path(), EnginePath::sse2);
}

TEST(EnginePath, ARestartKeepsThePath)
{
    for (const EnginePath path : {EnginePath::sse2, EnginePath::avx, EnginePath::avx512}) {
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

// Blocks of every parity and size around the chunks (the AVX paths run a chunk's steps in pairs
// and an odd one alone, the AVX-512 path its float output four frames at a time), random
// settings, both sample types in turn on one state: every wider path the processor runs against
// the SSE2 path.
TEST(EnginePath, EveryPathGivesTheSameBits)
{
    std::vector<std::unique_ptr<EngineState>> wider;
    for (const EnginePath path : {EnginePath::avx, EnginePath::avx512}) {
        if (runnablePath(path) != path) continue;
        wider.push_back(engineOn(path));
        ASSERT_EQ(wider.back()->path(), path);
    }
    if (wider.empty()) GTEST_SKIP() << "AVX path: this processor (or its system) does not run AVX";
    if (runnablePath(EnginePath::avx512) != EnginePath::avx512)
        std::printf("AVX-512 path: this processor (or its system) does not run AVX-512; AVX against SSE2 only\n");
    auto sse2 = engineOn(EnginePath::sse2);
    ASSERT_EQ(sse2->path(), EnginePath::sse2);
    std::mt19937 random(19);
    const int sizes[] = {1, 2, 3, 5, 63, 64, 65, 66, 67, 127, 128, 129, 511, 512, 4096};
    for (int block = 0; block < 300; ++block) {
        ParameterValues p;
        for (float& value : p) value = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        if (block % 3 == 0) p = kDefaultParameterValues;  // a step every second frame: the most pairs
        const int frames = sizes[random() % std::size(sizes)];
        const float rate = block % 5 == 0 ? 96000.0f : 44100.0f;
        const auto sameOnEveryPath = [&](const auto& in) {
            const auto expected = processBlock(*sse2, p, rate, in);
            for (auto& engine : wider) {
                const char* name = engine->path() == EnginePath::avx ? "AVX" : "AVX-512";
                if (!(processBlock(*engine, p, rate, in) == expected))
                    return ::testing::AssertionFailure() << name << ", block " << block;
                if (!sameNetwork(sse2->network, engine->network))
                    return ::testing::AssertionFailure() << name << ", after block " << block << ": network";
            }
            return ::testing::AssertionSuccess();
        };
        const auto length = static_cast<std::size_t>(frames);
        const auto seed = static_cast<std::uint32_t>(block);
        if (block % 2)
            ASSERT_TRUE(sameOnEveryPath(noise<float>(length, seed)));
        else
            ASSERT_TRUE(sameOnEveryPath(noise<double>(length, seed)));
    }
}

}  // namespace mistvale::tests
