// What LV2 adds to the suite over every format, through the built binary's entry point: its one
// descriptor, the fresh start of an activation after a deactivation, and ports left unconnected.
#include "dsp/chosen_values.h"
#include "dsp/engine/noise.h"
#include "tests/lv2/lv2_plugin_under_test.h"
#include "tests/support/plugin_under_test.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

namespace mistvale::tests {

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

// Deactivate then activate is how an LV2 host reinitialises an instance: what follows is what a
// fresh instance gives, whatever the host did in between (new buffers, new control values, a
// block of no frames), except that the noise generators have run on by the frames processed.
TEST(Lv2Entry, DeactivateThenActivateStartsAfreshWithTheNoiseRunningOn)
{
    const ParameterValues p = withValues({{ParameterId::replace, 0.8f},
                                          {ParameterId::derez, 0.5f},
                                          {ParameterId::filter, 0.6f},
                                          {ParameterId::wider, 0.2f}});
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
    const Stereo<float> in = noiseThenSilence<float>(2000, 2000, 26);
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
    auto lv2 = seededLv2Instance(36, 48000,
                                 withValues({{ParameterId::replace, 0.1f},
                                             {ParameterId::derez, 0.2f},
                                             {ParameterId::filter, 0.3f},
                                             {ParameterId::wider, 0.4f},
                                             {ParameterId::dryWet, 0.5f}}));
    for (int i = 0; i < kParameterCount; ++i) lv2->connect(kFirstControlPort + i, nullptr);
    lv2->connect(kPortCount, &lv2->controls[0]);  // no such port: ignored
    lv2->connect(0xffffffffu, &lv2->controls[0]);
    EXPECT_TRUE(sameBits(runLv2(*lv2, in), expected));
}

}  // namespace mistvale::tests
