// effSetChunk with data of any length and content. A chunk of 20 bytes or more sets the five
// parameters from its first 20 bytes, each held to [0, 1] (a NaN to 0); a shorter one changes
// nothing. Afterwards the instance processes within its bounds.
#include "formats/common/state_chunk.h"
#include "fuzz/fuzz_host.h"
#include "tests/support/seeded_random.h"

namespace mistvale::fuzz {

using namespace dsp;
using namespace formats;
using namespace formats::vst2;
using namespace tests;

namespace {

float heldToUnit(float value)
{
    if (!(value >= 0.0f)) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

std::vector<float> parameters(FuzzedInstance& instance)
{
    std::vector<float> values;
    for (VstInt32 i = 0; i < kParameterCount; ++i) values.push_back(instance->getParameter(instance.get(), i));
    return values;
}

}  // namespace

int testOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    FuzzedInstance instance;
    const VstInt32 index = data.ConsumeBool() ? 0 : data.ConsumeIntegral<VstInt32>();
    if (data.ConsumeBool())
        for (VstInt32 i = 0; i < kParameterCount; ++i) instance->setParameter(instance.get(), i, fuzzedParameter(data));
    const std::vector<float> before = parameters(instance);

    // The rest is the chunk, in a block of exactly its size.
    std::vector<unsigned char> chunk = data.ConsumeRemainingBytes<unsigned char>();
    instance.dispatch(effSetChunk, index, static_cast<VstIntPtr>(chunk.size()), chunk.empty() ? nullptr : chunk.data());

    const std::vector<float> after = parameters(instance);
    for (VstInt32 i = 0; i < kParameterCount; ++i) {
        if (chunk.size() < kStateChunkSize) {
            FUZZ_CHECK(std::memcmp(&after[i], &before[i], sizeof(float)) == 0);
        } else {
            float stored;
            std::memcpy(&stored, chunk.data() + 4 * i, sizeof stored);  // our targets are little-endian
            const float expected = heldToUnit(stored);
            FUZZ_CHECK(std::memcmp(&after[i], &expected, sizeof(float)) == 0);
        }
    }

    // What is saved again is what was restored.
    void* saved = nullptr;
    FUZZ_CHECK(instance.dispatch(effGetChunk, index, 0, &saved) == static_cast<VstIntPtr>(kStateChunkSize));
    FUZZ_CHECK(std::memcmp(saved, after.data(), kStateChunkSize) == 0);

    // Restored values are always in range, so noise in [-1, 1] must come out bounded.
    std::vector<std::uint8_t> noise(4096);
    SeededRandom random(0x9e3779b9u ^ static_cast<std::uint32_t>(size));
    for (auto& b : noise) b = static_cast<std::uint8_t>(random.nextBits() >> 24);
    FuzzedDataProvider signal(noise.data(), noise.size());
    if (chunk.size() >= kStateChunkSize) processFuzzedBlock(instance, signal, 512);
    return 0;
}

}  // namespace mistvale::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    return mistvale::fuzz::testOneInput(bytes, size);
}
