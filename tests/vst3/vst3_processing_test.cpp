// What VST3 adds to the processing cases of the suite over every format: the forms of a call
// without audio, and the silence flags of the output bus. Compared bit for bit with the VST 2.4
// plug-in started from the same noise seeds.
#include "tests/vst3/vst3_plugin_under_test.h"

#include <gtest/gtest.h>

namespace mistvale::tests {

namespace {

// A VST3 instance and a VST 2.4 instance whose engines start from the same noise seeds.
struct Twins {
    std::unique_ptr<Vst3Instance> vst3;
    std::unique_ptr<HostedEffect> vst2;
};

Twins twins(double rate = 44100.0, unsigned seed = 2024)
{
    reseedRuntime(seed);
    auto vst3 = newVst3Instance();
    reseedRuntime(seed);
    auto vst2 = newInstance();
    EXPECT_EQ(vst3->setup(rate, kMaxBlock), kResultOk);
    EXPECT_EQ(vst3->start(), kResultOk);
    vst2->setSampleRate(static_cast<float>(rate));
    vst2->resume();
    return {std::move(vst3), std::move(vst2)};
}

}  // namespace

// A host may send changes in a call without audio; they hold from the next frame on.
TEST(Vst3Processing, AZeroSampleCallAppliesTheChangesOnly)
{
    Twins p = twins();
    const Stereo<float> in = noise<float>(2048, 5);
    EXPECT_EQ(runVst3(*p.vst3, slice(in, 0, 1024)), run(*p.vst2, slice(in, 0, 1024)));
    vst3host::ParameterChangeList changes;
    changes.add(0, 0, 0.9);
    changes.add(3, 0, 0.6);
    for (int round = 0; round < 2; ++round) {
        // Every bus missing, then present with no channels: a flush either way.
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.inputParameterChanges = &changes;
        EXPECT_EQ(p.vst3->processor().process(&data), kResultOk);
        AudioBusBuffers in{}, out{};
        out.silenceFlags = 99;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        EXPECT_EQ(p.vst3->processor().process(&data), kResultOk);
        EXPECT_EQ(out.silenceFlags, 0u);
    }
    EXPECT_EQ(p.vst3->parameter(0), 0.9f);
    p.vst2->setParameter(0, 0.9f);
    p.vst2->setParameter(3, 0.6f);
    EXPECT_EQ(runVst3(*p.vst3, slice(in, 1024, 2048)), run(*p.vst2, slice(in, 1024, 2048)));
}

// Bit c of the output's flags: channel c is all zeros. The input guard's noise leaves almost no
// block silent, so the flags are 0; a bypassed silent channel is silent.
TEST(Vst3Processing, SilenceFlagsMarkTheChannelsThatAreAllZeros)
{
    auto plugin = startedVst3Instance();
    const Stereo<float> silence(512);
    Stereo<float> out(512);
    float* inputs[] = {const_cast<float*>(silence.left.data()), const_cast<float*>(silence.right.data())};
    float* outputs[] = {out.left.data(), out.right.data()};
    uint64 flags = 7;
    ASSERT_EQ(plugin->process(inputs, outputs, 512, nullptr, &flags), kResultOk);
    EXPECT_EQ(flags, 0u);

    plugin->controller().setParamNormalized(kBypassId, 1.0);
    for (int block = 0; block < 20; ++block) ASSERT_EQ(plugin->process(inputs, outputs, 512), kResultOk);
    ASSERT_EQ(plugin->process(inputs, outputs, 512, nullptr, &flags), kResultOk);
    EXPECT_EQ(flags, 3u);
    const Stereo<float> rightOnly = [] {
        Stereo<float> s(512);
        s.right[100] = 0.5f;
        return s;
    }();
    float* half[] = {const_cast<float*>(rightOnly.left.data()), const_cast<float*>(rightOnly.right.data())};
    ASSERT_EQ(plugin->process(half, outputs, 512, nullptr, &flags), kResultOk);
    EXPECT_EQ(flags, 1u);
    plugin->controller().setParamNormalized(kBypassId, 0.0);
    ASSERT_EQ(plugin->process(inputs, outputs, 512, nullptr, &flags), kResultOk);
    EXPECT_EQ(flags, 0u);
}

}  // namespace mistvale::tests
