// Audio through the built LV2 binary's entry point, compared bit for bit with the VST effect's
// float path on the same noise seeds, and with itself under every way an LV2 host may call it.
#include "dsp/engine/noise.h"
#include "tests/lv2/lv2_plugin_under_test.h"
#include "tests/support/block_splits.h"
#include "tests/support/plugin_under_test.h"

#include <cfloat>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// A signal that reaches every stage: noise, then silence, where the input guard and the dither
// draw on the noise states while the tail rings out.
Stereo<float> noiseThenSilence(std::size_t noiseFrames, std::size_t silentFrames, std::uint32_t seed)
{
    Stereo<float> s = noise<float>(noiseFrames, seed);
    append(s, Stereo<float>(silentFrames));
    return s;
}

double energy(const Stereo<float>& s, std::size_t from = 0)
{
    double e = 0;
    for (std::size_t i = from; i < s.frames(); ++i)
        e += double(s.left[i]) * s.left[i] + double(s.right[i]) * s.right[i];
    return e;
}

}  // namespace

TEST(Lv2Entry, OneDescriptorWithThePluginUriAndNoExtensions)
{
    const LV2_Descriptor& d = mistvaleDescriptor();
    EXPECT_STREQ(d.URI, kPluginUri);
    EXPECT_EQ(d.extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr);
    void* library = dlopen(MISTVALE_LV2_BINARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    EXPECT_EQ(entry(0), &d);
    for (std::uint32_t index : {1u, 2u, 0xffffffffu}) EXPECT_EQ(entry(index), nullptr) << index;
    dlclose(library);
}

TEST(Lv2Entry, RunComputesWhatTheVstFloatPathComputes)
{
    const ParameterValues settings[] = {
        kDefaultParameterValues, {0.9f, 0.4f, 0.7f, 0.3f, 0.6f}, {0.2f, 0.1f, 1.0f, 1.0f, 0.8f}};
    const Stereo<float> in = noiseThenSilence(3000, 9000, 21);
    for (const ParameterValues& p : settings) {
        for (double rate : {44100.0, 48000.0, 96000.0}) {
            SCOPED_TRACE("rate " + std::to_string(rate) + ", replace " + std::to_string(p[ParameterId::replace]));
            auto lv2 = seededLv2Instance(31, rate, p);
            const Stereo<float> out = runLv2(*lv2, in);
            EXPECT_TRUE(sameBits(out, vstFloatPath(31, static_cast<float>(rate), p, in, in.frames())));
            EXPECT_GT(energy(out, 3000), 1e-6);  // the tail, not only the dry signal
        }
    }
}

// Non-finite and out-of-range values reach the engine as the VST effect's setParameter hands
// them on, one control at a time and all at once.
TEST(Lv2Entry, ControlValuesOutsideTheRangeActAsTheVstsParameterValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float strange[] = {nan, inf, -inf, -0.25f, 1.75f, -0.0f, FLT_MAX, FLT_TRUE_MIN};
    const Stereo<float> in = noiseThenSilence(1500, 2500, 22);
    for (int control = 0; control <= kParameterCount; ++control) {
        for (float value : strange) {
            SCOPED_TRACE("control " + std::to_string(control) + " = " + std::to_string(value));
            ParameterValues values{};
            for (int i = 0; i < kParameterCount; ++i)
                values[i] = control == kParameterCount || i == control ? value : kParameters[i].defaultValue;
            auto lv2 = seededLv2Instance(32, 48000, values);
            EXPECT_TRUE(sameBits(runLv2(*lv2, in, {1000}), vstFloatPath(32, 48000, values, in, in.frames())));
        }
    }
}

TEST(Lv2Entry, AnyBlockSplitGivesTheSameOutput)
{
    const std::vector<std::vector<int>> splits = blockSplits();
    const ParameterValues p{0.7f, 0.3f, 0.5f, 0.6f, 0.9f};
    const Stereo<float> in = noiseThenSilence(20000, 10000, 23);
    const Stereo<float> whole = runLv2(*seededLv2Instance(33, 44100, p), in, {30000});
    for (const auto& split : splits) {
        EXPECT_TRUE(sameBits(runLv2(*seededLv2Instance(33, 44100, p), in, split), whole)) << "first block " << split[0];
    }
}

TEST(Lv2Entry, InPlaceAndCrossedBuffersGiveTheSameOutput)
{
    const ParameterValues p{0.5f, 1.0f, 1.0f, 0.0f, 0.5f};
    const Stereo<float> in = noiseThenSilence(3000, 1000, 24);
    const Stereo<float> expected = runLv2(*seededLv2Instance(34, 48000, p), in, {4000});

    Stereo<float> buffer = in;
    auto inPlace = seededLv2Instance(34, 48000, p);
    inPlace->connectAudio(buffer.left.data(), buffer.right.data(), buffer.left.data(), buffer.right.data());
    inPlace->run(4000);
    EXPECT_TRUE(sameBits(buffer, expected));

    buffer = in;
    auto crossed = seededLv2Instance(34, 48000, p);
    crossed->connectAudio(buffer.left.data(), buffer.right.data(), buffer.right.data(), buffer.left.data());
    crossed->run(4000);
    EXPECT_EQ(buffer.left, expected.right);
    EXPECT_EQ(buffer.right, expected.left);
}

// Deactivate then activate is how an LV2 host reinitialises an instance: what follows is what a
// fresh instance gives, whatever the host did in between (new buffers, new control values, a
// block of no frames), except that the noise generators have run on by the frames processed.
TEST(Lv2Entry, DeactivateThenActivateStartsAfreshWithTheNoiseRunningOn)
{
    const ParameterValues p{0.8f, 0.5f, 0.6f, 0.2f, 1.0f};
    const Stereo<float> first = noise<float>(4096, 25), second(16384);
    const NoiseSeeds seeds = reseedRuntime(35);
    auto lv2 = seededLv2Instance(35, 44100, p);
    runLv2(*lv2, first);
    lv2->deactivate();
    std::vector<float> elsewhere(64, 9.0f);
    lv2->connectAudio(elsewhere.data(), elsewhere.data(), elsewhere.data() + 32, elsewhere.data() + 32);
    lv2->controls[0] = 0.1f;
    lv2->activate();
    lv2->run(0);
    lv2->controls[0] = p[ParameterId::replace];
    const Stereo<float> after = runLv2(*lv2, second);

    std::uint32_t seedL = seeds.left, seedR = seeds.right;
    for (std::size_t i = 0; i < first.frames(); ++i) {
        advanceNoise(seedL);
        advanceNoise(seedR);
    }
    auto fresh = seededEngine(seedL, seedR);
    EXPECT_TRUE(sameBits(after, processBlock(*fresh, p, 44100, second)));

    // The tail of `first` is gone; without the reinitialisation it would still sound.
    auto uninterrupted = seededLv2Instance(35, 44100, p);
    runLv2(*uninterrupted, first);
    EXPECT_GT(energy(runLv2(*uninterrupted, second)), 1e-3);
    EXPECT_LT(energy(after), 1e-9);
}

// A host that leaves a port unconnected: no audio port, no processing and nothing written; no
// control port, its default.
TEST(Lv2Entry, UnconnectedPortsNeitherCrashNorChangeTheSound)
{
    const Stereo<float> in = noiseThenSilence(2000, 2000, 26);
    const Stereo<float> expected = runLv2(*seededLv2Instance(36, 48000, kDefaultParameterValues), in);
    for (std::uint32_t missing = 0; missing < kAudioPortCount; ++missing) {
        SCOPED_TRACE("audio port " + std::to_string(missing));
        auto lv2 = seededLv2Instance(36, 48000, kDefaultParameterValues);
        Stereo<float> scratch(64);
        std::fill(scratch.left.begin(), scratch.left.end(), 5.0f);
        scratch.right = scratch.left;
        lv2->connectAudio(scratch.left.data(), scratch.left.data(), scratch.right.data(), scratch.right.data());
        lv2->connect(missing, nullptr);
        lv2->run(64);
        EXPECT_EQ(scratch.right, std::vector<float>(64, 5.0f));
        EXPECT_TRUE(sameBits(runLv2(*lv2, in), expected));
    }
    auto lv2 = seededLv2Instance(36, 48000, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
    for (int i = 0; i < kParameterCount; ++i) lv2->connect(kFirstControlPort + i, nullptr);
    lv2->connect(kPortCount, &lv2->controls[0]);  // no such port: ignored
    lv2->connect(0xffffffffu, &lv2->controls[0]);
    EXPECT_TRUE(sameBits(runLv2(*lv2, in), expected));
}

TEST(Lv2Entry, InstantiateRefusesRatesItCannotRunAt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // 1e-300 and DBL_MIN are positive doubles that round to a float zero.
    for (double rate : {0.0, -0.0, -44100.0, nan, inf, -inf, 1e39, DBL_MAX, -DBL_MIN, 1e-300, DBL_MIN})
        EXPECT_EQ(Lv2Instance::create(rate), nullptr) << rate;
    const Stereo<float> in = noise<float>(256, 27);
    for (double rate : {1.0, 8000.0, 44100.0, 384000.0, double(FLT_MAX)}) {
        auto lv2 = seededLv2Instance(37, rate, kDefaultParameterValues);
        EXPECT_TRUE(sameBits(runLv2(*lv2, in),
                             vstFloatPath(37, static_cast<float>(rate), kDefaultParameterValues, in, in.frames())))
            << rate;
    }
}
