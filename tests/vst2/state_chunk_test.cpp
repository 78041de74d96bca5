/*
 * Pins down the plug-in's saved state: five parameter values as consecutive 32-bit floats, 20
 * bytes with nothing around them. chunkOf builds such bytes from plain values and parameters reads
 * an instance back, so a test can compare both what is saved and what is restored. Each test makes
 * its own instances, which start from the defaults 0.5, 1, 1, 0, 1.
 */
#include "tests/support/plugin_under_test.h"
#include "tests/support/text_answer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace mistvale::tests {

namespace {

// Copies the bytes unchanged, so NaN and out-of-range values reach the plug-in as they are; the
// length follows the list, and seven values give 28 bytes.
std::vector<unsigned char> chunkOf(std::vector<float> values)
{
    std::vector<unsigned char> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());  // our targets are little-endian
    return bytes;
}

std::vector<float> parameters(HostedEffect& effect)
{
    std::vector<float> values;
    for (VstInt32 i = 0; i < 5; ++i) values.push_back(effect.getParameter(i));  // the five a host sees
    return values;
}

}  // namespace

TEST(StateChunk, FreshInstanceSavesTheDefaultsAsTwentyLittleEndianBytes)
{
    auto effect = newInstance();
    // 0.5f is 0x3F000000 and 1.0f is 0x3F800000; lowest byte first, they read 00 00 00 3F and 00
    // 00 80 3F.
    const std::vector<unsigned char> expected = {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00,
                                                 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F};
    void* data = nullptr;
    EXPECT_EQ(effect->dispatch(effGetChunk, 0, 0, &data), 20);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + 20),
              expected);
    EXPECT_EQ(effect->chunk(true), expected);
}

TEST(StateChunk, EachGetChunkTakesAFreshSnapshot)
{
    auto effect = newInstance();
    effect->setParameter(3, 0.25f);
    EXPECT_EQ(effect->chunk(), chunkOf({0.5f, 1.0f, 1.0f, 0.25f, 1.0f}));
    effect->setParameter(3, 0.75f);
    EXPECT_EQ(effect->chunk(), chunkOf({0.5f, 1.0f, 1.0f, 0.75f, 1.0f}));
}

TEST(StateChunk, RestoreClampsEachValueToTheUnitRange)
{
    // NaN compares false with both limits, so a clamp of two plain comparisons would let it
    // through; it must come back as 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        std::vector<float> stored;
        std::vector<float> restored;
    } cases[] = {
        {{-0.5f, 2.0f, 0.25f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.25f, 1.0f, 0.0f}},
        {{0.1f, 0.7f, 0.999999f, 1e-30f, 0.5f}, {0.1f, 0.7f, 0.999999f, 1e-30f, 0.5f}},
        {{nan, inf, -inf, 0.3f, -1e-30f}, {0.0f, 1.0f, 0.0f, 0.3f, 0.0f}},
    };
    for (bool isPreset : {false, true}) {
        for (const auto& c : cases) {
            auto effect = newInstance();
            EXPECT_EQ(effect->setChunk(chunkOf(c.stored), isPreset), 0);
            EXPECT_EQ(parameters(*effect), c.restored);
            // Comparing floats cannot tell -0.0 from 0.0, but their bytes differ in the sign bit:
            // this line would catch -0.5 clamped to a negative zero.
            EXPECT_EQ(effect->chunk(), chunkOf(c.restored));
        }
    }
}

TEST(StateChunk, SavedChunkRestoresBitForBitAndOutOfRangeValuesComeBackClamped)
{
    auto source = newInstance();
    const std::vector<float> values = {0.123456f, 0.0f, 1.0f, 0.7f, 0.33333334f};
    for (VstInt32 i = 0; i < static_cast<VstInt32>(values.size()); ++i) source->setParameter(i, values[i]);
    auto target = newInstance();
    target->setChunk(source->chunk());
    EXPECT_EQ(parameters(*target), values);

    source->setParameter(1, 1.5f);
    target->setChunk(source->chunk());
    EXPECT_EQ(target->getParameter(1), 1.0f);
}

TEST(StateChunk, OnlyTheFirstTwentyBytesCountAndShortChunksAreRefused)
{
    auto effect = newInstance();
    auto longer = chunkOf({0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.9f, 0.9f});
    effect->setChunk(longer);
    EXPECT_EQ(parameters(*effect), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.6f}));

    // All 20 bytes are there; only the size passed says otherwise. An accepted chunk is answered
    // with 0 too, so the unchanged parameters are the proof of refusal, and 0.9 differs from each
    // of them so that a partial restore would show.
    auto shorter = chunkOf({0.9f, 0.9f, 0.9f, 0.9f, 0.9f});
    for (VstIntPtr size : {19, 0, -20}) {
        EXPECT_EQ(effect->dispatch(effSetChunk, 0, size, shorter.data()), 0);
        EXPECT_EQ(parameters(*effect), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.6f}));
    }
}

TEST(StateChunk, ProgramNameIsCutAtTwentyFourCharactersAndKeptApartFromTheChunk)
{
    auto effect = newInstance();
    const TextAnswer initial(*effect, effGetProgramName);
    EXPECT_EQ(initial.text(), "Default");
    EXPECT_TRUE(initial.boundedBy(kVstMaxProgNameLen));

    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    effect->setProgramName(thirty);
    EXPECT_EQ(effect->programName(), thirty.substr(0, 24));
    EXPECT_TRUE(TextAnswer(*effect, effGetProgramName).boundedBy(kVstMaxProgNameLen));
    EXPECT_EQ(parameters(*effect), (std::vector<float>{0.5f, 1.0f, 1.0f, 0.0f, 1.0f}));

    // The 20 bytes have no room for a name, so a restore must leave the one already set.
    effect->setChunk(chunkOf({0.2f, 0.2f, 0.2f, 0.2f, 0.2f}));
    EXPECT_EQ(effect->programName(), thirty.substr(0, 24));
    effect->setProgramName("");
    EXPECT_EQ(effect->programName(), "");
}

}  // namespace mistvale::tests
