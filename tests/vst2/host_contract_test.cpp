// What the VST 2.4 plug-in shows a host, each promise a test of its own, through the built file:
// the five parameters and the 20-byte chunk, values stored unclamped, a block processed in one go
// with the values of its start, an engine that no host request resets, the two draws of the C
// runtime's generator at construction and no other, the chunk block that stays the effect's
// until the next getChunk, and a rate of zero taken as given.
#include "dsp/chosen_values.h"
#include "tests/support/engine_harness.h"
#include "tests/support/plugin_under_test.h"
#include "tests/support/text_answer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace mistvale::tests {

namespace {

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::vector<unsigned char> bytesAt(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

}  // namespace

TEST(Vst2Contract, FiveParametersAndATwentyByteChunk)
{
    auto effect = newInstance();
    EXPECT_EQ(effect->record().numParams, 5);
    EXPECT_EQ(effect->record().numPrograms, 0);
    for (VstInt32 index = 0; index < 5; ++index) EXPECT_FALSE(TextAnswer(*effect, effGetParamName, index).untouched());
    EXPECT_TRUE(TextAnswer(*effect, effGetParamName, 5).untouched());
    void* data = nullptr;
    EXPECT_EQ(effect->dispatch(effGetChunk, 0, 0, &data), 20);
    EXPECT_EQ(effect->dispatch(effGetChunk, 1, 0, &data), 20);
    EXPECT_EQ(effect->chunk().size(), 20u);
}

// No clamp, no smoothing, no rounding: what the host wrote it reads back, bit for bit, NaNs and
// infinities included; only a restored chunk is held to the range.
TEST(Vst2Contract, SetParameterStoresTheValueUnclamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto effect = newInstance();
    for (float value : {-1.0f, 1.5f, 1e30f, -1e30f, inf, -inf, nan, -0.0f, std::numeric_limits<float>::denorm_min()}) {
        for (VstInt32 index = 0; index < 5; ++index) {
            effect->setParameter(index, value);
            EXPECT_EQ(bitsOf(effect->getParameter(index)), bitsOf(value)) << value;
        }
    }
    effect->setParameter(indexOf(ParameterId::wider), 1.5f);
    auto restored = newInstance();
    restored->setChunk(effect->chunk());
    EXPECT_EQ(restored->getParameter(indexOf(ParameterId::wider)), 1.0f);
    EXPECT_EQ(effect->getParameter(indexOf(ParameterId::wider)), 1.5f);
}

// One call is one block of the engine over all its frames, however long (far beyond the pieces
// the VST3 and CLAP plug-ins cut their calls into), with the values of its start.
TEST(Vst2Contract, ABlockIsNeverSplit)
{
    const ParameterValues settings = withValues({{ParameterId::replace, 0.8f}, {ParameterId::derez, 0.3f}});
    for (std::size_t frames : {std::size_t{1}, std::size_t{1} << 20}) {
        SCOPED_TRACE(frames);
        const NoiseSeeds seeds = reseedRuntime(41);
        auto effect = newInstance();
        auto engine = seededEngine(seeds.left, seeds.right);
        setAll(*effect, settings);
        const Stereo<float> inF = noise<float>(frames, 42);
        EXPECT_EQ(run(*effect, inF, {static_cast<int>(frames)}), processBlock(*engine, settings, 44100, inF));
        const Stereo<double> inD = noise<double>(frames, 43);
        EXPECT_EQ(run(*effect, inD, {static_cast<int>(frames)}), processBlock(*engine, settings, 44100, inD));
    }
}

// Between two blocks, any request a host may make; the second block still continues the tail
// of the first, as an engine that nothing reset gives it.
TEST(Vst2Contract, TheEngineIsNeverReset)
{
    const ParameterValues settings = withValues({{ParameterId::replace, 0.8f}, {ParameterId::wider, 0.2f}});
    std::vector<unsigned char> saved(20);
    std::memcpy(saved.data(), settings.data(), saved.size());  // our targets are little-endian
    const struct {
        const char* name;
        std::function<void(HostedEffect&)> request;
    } requests[] = {
        {"open", [](HostedEffect& e) { e.dispatch(effOpen); }},
        {"suspend and resume",
         [](HostedEffect& e) {
             e.suspend();
             e.resume();
         }},
        {"the same rate again", [](HostedEffect& e) { e.setSampleRate(44100); }},
        {"a block size", [](HostedEffect& e) { e.setBlockSize(64); }},
        {"a program", [](HostedEffect& e) { e.dispatch(effSetProgram, 0, 0); }},
        {"a program name", [](HostedEffect& e) { e.setProgramName("Hall"); }},
        {"the state", [&](HostedEffect& e) { e.setChunk(saved); }},
        {"start and stop",
         [](HostedEffect& e) {
             e.dispatch(effStartProcess);
             e.dispatch(effStopProcess);
         }},
        {"bypass", [](HostedEffect& e) { e.dispatch(effSetBypass, 0, 1); }},
        {"precision", [](HostedEffect& e) { e.dispatch(effSetProcessPrecision, 0, 1); }},
        {"an empty block", [](HostedEffect& e) { e.processReplacing(nullptr, nullptr, 0); }},
    };
    const Stereo<double> first = noise<double>(4096, 44), second(8192);
    for (const auto& r : requests) {
        SCOPED_TRACE(r.name);
        const NoiseSeeds seeds = reseedRuntime(45);
        auto effect = newInstance();
        auto engine = seededEngine(seeds.left, seeds.right);
        setAll(*effect, settings);
        effect->resume();
        EXPECT_EQ(run(*effect, first), processBlock(*engine, settings, 44100, first));
        r.request(*effect);
        EXPECT_EQ(run(*effect, second), processBlock(*engine, settings, 44100, second));
    }
}

// An instance draws its two noise seeds from the C runtime's generator when it is made, left then
// right, and never again: processing (the input guard's noise included), the state and every
// other request leave the generator where construction left it.
TEST(Vst2Contract, ConstructionDrawsTheRuntimeGeneratorTwice)
{
    mistvaleLibrary();
    std::srand(46);
    std::rand();
    std::rand();
    const int third = std::rand();

    std::srand(46);
    auto effect = newInstance();
    effect->setSampleRate(48000);
    effect->resume();
    run(*effect, noise<float>(2048, 47));
    run(*effect, Stereo<double>(48000));  // silence: the guard draws on the noise states
    effect->setChunk(effect->chunk());
    effect->suspend();
    effect->resume();
    effect->parameterDisplay(0);
    EXPECT_EQ(std::rand(), third);
}

// The chunk getChunk hands out is the effect's own block, and it holds the snapshot taken then
// until the next getChunk, whatever the host does in between; the next one takes a new snapshot.
TEST(Vst2Contract, TheChunkBlockLastsUntilTheNextGetChunk)
{
    auto effect = newInstance();
    effect->setParameter(indexOf(ParameterId::filter), 0.25f);
    void* data = nullptr;
    ASSERT_EQ(effect->dispatch(effGetChunk, 0, 0, &data), 20);
    ASSERT_NE(data, nullptr);
    const std::vector<unsigned char> snapshot = bytesAt(data, 20);

    effect->setParameter(indexOf(ParameterId::filter), 0.75f);
    std::vector<unsigned char> other(20, 0);
    effect->setChunk(other);
    run(*effect, noise<float>(1024, 48));
    effect->suspend();
    effect->resume();
    EXPECT_EQ(bytesAt(data, 20), snapshot);

    void* next = nullptr;
    ASSERT_EQ(effect->dispatch(effGetChunk, 1, 0, &next), 20);
    EXPECT_EQ(bytesAt(next, 20), other);
}

// A rate is whatever float the host sets, zero too: effSetSampleRate has no answer to refuse it
// with, and the block controls hold what must be held. The tail sounds on at it.
TEST(Vst2Contract, ARateOfZeroIsTakenAsTheHostSetIt)
{
    const ParameterValues settings = withValues({{ParameterId::replace, 0.8f}, {ParameterId::wider, 0.2f}});
    const NoiseSeeds seeds = reseedRuntime(49);
    auto effect = newInstance();
    auto engine = seededEngine(seeds.left, seeds.right);
    setAll(*effect, settings);
    effect->resume();
    const Stereo<double> first = noise<double>(4096, 50), second(16384);
    EXPECT_EQ(run(*effect, first), processBlock(*engine, settings, 44100, first));
    effect->setSampleRate(0);
    const Stereo<double> tail = run(*effect, second, {16384});
    EXPECT_EQ(tail, processBlock(*engine, settings, 0, second));
    double energy = 0;
    for (std::size_t i = 0; i < tail.frames(); ++i) energy += tail.left[i] * tail.left[i];
    EXPECT_GT(energy, 1e-3);
}

}  // namespace mistvale::tests
