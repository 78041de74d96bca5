// Audio through the VST3 bundle, compared bit for bit with the VST 2.4 plug-in started from the
// same noise seeds: both paths, any block split, automation at sample offsets, parameter flushes,
// activation and rate changes; the silence flags and the tail a host is told.
#include "formats/common/tail_length.h"
#include "tests/vst3/vst3_plugin_under_test.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// A VST3 instance and a VST 2.4 instance whose engines start from the same noise seeds.
struct Twins {
    std::unique_ptr<Vst3Instance> vst3;
    std::unique_ptr<HostedEffect> vst2;
};

Twins twins(double rate = 44100.0, int32 sampleSize = kSample32, int32 maxBlock = kMaxBlock, unsigned seed = 2024)
{
    reseedRuntime(seed);
    auto vst3 = newVst3Instance();
    reseedRuntime(seed);
    auto vst2 = newInstance();
    EXPECT_EQ(vst3->setup(rate, maxBlock, sampleSize), kResultOk);
    EXPECT_EQ(vst3->start(), kResultOk);
    vst2->setSampleRate(static_cast<float>(rate));
    vst2->resume();
    return {std::move(vst3), std::move(vst2)};
}

void setAll(Twins& p, const ParameterValues& values)
{
    for (ParamID id = 0; id < 5; ++id) p.vst3->controller().setParamNormalized(id, values[id]);
    ::setAll(*p.vst2, values);
}

template <typename Sample>
constexpr int32 sampleSize()
{
    return std::is_same_v<Sample, float> ? kSample32 : kSample64;
}

const ParameterValues kSettings[] = {kDefaultParameterValues,
                                     {0.9f, 0.4f, 0.7f, 0.3f, 0.6f},
                                     {0.2f, 0.1f, 1.0f, 1.0f, 0.8f},
                                     {1.0f, 0.05f, 0.3f, 0.5f, 1.0f}};

template <typename Sample>
void expectEqualsVst2(const std::vector<int>& vst3Blocks, int32 maxBlock = kMaxBlock)
{
    for (const ParameterValues& settings : kSettings) {
        for (double rate : {44100.0, 96000.0}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, Replace " + std::to_string(settings[0]));
            Twins p = twins(rate, sampleSize<Sample>(), maxBlock);
            setAll(p, settings);
            const Stereo<Sample> in = noise<Sample>(6000, 3);
            EXPECT_EQ(runVst3(*p.vst3, in, vst3Blocks), run(*p.vst2, in));
            const Stereo<Sample> tail(3000);
            EXPECT_EQ(runVst3(*p.vst3, tail, vst3Blocks), run(*p.vst2, tail));
        }
    }
}

}  // namespace

TEST(Vst3Processing, FloatPathEqualsTheVst2Plugin)
{
    expectEqualsVst2<float>({512});
}

TEST(Vst3Processing, DoublePathEqualsTheVst2Plugin)
{
    expectEqualsVst2<double>({512});
}

// However the host cuts the audio, including calls longer than the block it announced.
TEST(Vst3Processing, AnyBlockSplitGivesTheSameOutput)
{
    expectEqualsVst2<float>({1, 17, 333, 4096, 2, 1000});
    expectEqualsVst2<double>({64, 7, 129});
    expectEqualsVst2<float>({1000, 3000, 1}, 256);
}

// A change at offset k of a block equals the VST 2.4 plug-in given the value by setParameter
// between a sub-block of k frames and the rest.
TEST(Vst3Processing, AutomationAtSampleOffsetsEqualsVst2SubBlocks)
{
    const std::vector<Automation> automation = {
        {0, 0, 0.8},    {37, 3, 0.25},   {37, 4, 0.5},   {511, 1, 0.5},   {512, 2, 0.3},  {700, 0, 0.1},
        {700, 0, 0.95}, {1500, 1, 0.05}, {2047, 3, 1.0}, {3000, 4, 0.75}, {3001, 2, 1.0}, {5000, 1, 0.9},
    };
    for (const std::vector<int>& blocks : {std::vector<int>{512}, std::vector<int>{100, 37, 1024}}) {
        Twins f = twins();
        const Stereo<float> inF = noise<float>(6000, 9);
        EXPECT_EQ(runVst3(*f.vst3, inF, blocks, automation), runVst2(*f.vst2, inF, blocks, automation));
        Twins d = twins(48000.0, kSample64);
        const Stereo<double> inD = noise<double>(6000, 10);
        EXPECT_EQ(runVst3(*d.vst3, inD, blocks, automation), runVst2(*d.vst2, inD, blocks, automation));
    }
}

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

// setActive(false) and (true) are the VST's suspend and resume: the tail sounds on. A new rate
// from setupProcessing is taken as the VST's effSetSampleRate takes it.
TEST(Vst3Processing, ActivationKeepsTheTailAndANewRateIsTakenAsTheVst2TakesIt)
{
    Twins p = twins();
    const ParameterValues settings{0.8f, 0.5f, 0.6f, 0.2f, 1.0f};
    setAll(p, settings);
    const Stereo<float> in = noise<float>(4096, 8);
    EXPECT_EQ(runVst3(*p.vst3, in), run(*p.vst2, in));
    for (double rate : {44100.0, 96000.0, 22050.0, 1234.5678}) {
        ASSERT_EQ(p.vst3->stop(), kResultOk);
        ASSERT_EQ(p.vst3->setup(rate, 1024), kResultOk);
        ASSERT_EQ(p.vst3->start(), kResultOk);
        p.vst2->suspend();
        p.vst2->setSampleRate(static_cast<float>(rate));
        p.vst2->resume();
        const Stereo<float> tail(6000);
        const Stereo<float> ours = runVst3(*p.vst3, tail);
        EXPECT_EQ(ours, run(*p.vst2, tail)) << rate;
        bool sounds = false;
        for (float v : ours.left) sounds = sounds || std::fabs(v) > 1e-4f;
        EXPECT_TRUE(sounds) << "the tail is gone at " << rate;
    }
}

TEST(Vst3Processing, FloatThenDoubleContinuesTheSameTail)
{
    Twins a = twins(44100.0, kSample32, kMaxBlock, 5), b = twins(44100.0, kSample64, kMaxBlock, 5);
    runVst3(*a.vst3, impulse<float>(2048));
    runVst3(*b.vst3, impulse<double>(2048));
    ASSERT_EQ(a.vst3->stop(), kResultOk);
    ASSERT_EQ(a.vst3->setup(44100.0, kMaxBlock, kSample64), kResultOk);
    ASSERT_EQ(a.vst3->start(), kResultOk);
    const Stereo<double> silence(20000);
    EXPECT_EQ(runVst3(*a.vst3, silence), runVst3(*b.vst3, silence));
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

TEST(Vst3Processing, TheTailIsTheSharedFormulaAndEndlessAtReplaceOne)
{
    for (double rate : {44100.0, 96000.0}) {
        auto plugin = startedVst3Instance(rate);
        for (const ParameterValues& settings : kSettings) {
            for (ParamID id = 0; id < 5; ++id) plugin->controller().setParamNormalized(id, settings[id]);
            const std::uint64_t frames = tailLengthFrames(settings, static_cast<float>(rate));
            const uint32 told = plugin->processor().getTailSamples();
            if (settings[0] == 1.0f) {
                EXPECT_EQ(told, 0xFFFFFFFFu);  // kInfiniteTail
            } else {
                ASSERT_LT(frames, 0xFFFFFFFFu);
                EXPECT_EQ(told, frames);
                EXPECT_GT(told, 0u);
            }
        }
    }
}

// The figure a host is told, against an impulse response measured through the bundle: where the
// output last rises above its peak - 96 dB. (tests/common holds the formula to a grid.)
TEST(Vst3Processing, TheTailAHostIsToldCoversTheMeasuredResponse)
{
    constexpr double kMinus96dB = 1.5848931924611134e-05;
    const ParameterValues settings[] = {kDefaultParameterValues, {0.2f, 0.6f, 0.8f, 0.5f, 1.0f}};
    for (const ParameterValues& values : settings) {
        reseedRuntime(8);
        auto plugin = startedVst3Instance(48000.0);
        for (ParamID id = 0; id < 5; ++id) plugin->controller().setParamNormalized(id, values[id]);
        const uint32 told = plugin->processor().getTailSamples();
        ASSERT_LT(told, 48000u * 60);
        const Stereo<float> out = runVst3(*plugin, impulse<float>(told + told / 2 + 4096, 1.0, 1.0), {4096});
        double peak = 0.0;
        for (std::size_t i = 0; i < out.frames(); ++i)
            peak = std::max({peak, std::fabs(double{out.left[i]}), std::fabs(double{out.right[i]})});
        std::size_t measured = 0;
        for (std::size_t i = 0; i < out.frames(); ++i)
            if (std::fabs(double{out.left[i]}) > peak * kMinus96dB ||
                std::fabs(double{out.right[i]}) > peak * kMinus96dB)
                measured = i + 1;
        EXPECT_GE(told, 0.97 * static_cast<double>(measured)) << "Replace " << values[0];
        EXPECT_LE(told, 1.5 * static_cast<double>(measured)) << "Replace " << values[0];
    }
}
