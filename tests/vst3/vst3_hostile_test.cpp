// What a misbehaving host can do to process(): call it out of order, hand in missing or malformed
// buses, odd sizes, hostile parameter queues. Each call answers with a result code, touches no
// buffer it should not, and the instance sounds as it should afterwards.
#include "tests/vst3/vst3_plugin_under_test.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace mistvale::tests {

namespace {

constexpr int32 kFrames = 256;
constexpr float kMark = 12345.0f;

// One process call's buffers: the host's channel arrays and bus records, filled with marks so
// that a write shows.
struct Buffers {
    std::vector<float> inL = std::vector<float>(kFrames, 0.25f), inR = std::vector<float>(kFrames, -0.25f);
    std::vector<float> outL = std::vector<float>(kFrames, kMark), outR = std::vector<float>(kFrames, kMark);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    AudioBusBuffers in{}, out{};
    ProcessData data{};

    Buffers()
    {
        in.numChannels = out.numChannels = 2;
        in.channelBuffers32 = inputs;
        out.channelBuffers32 = outputs;
        data.symbolicSampleSize = kSample32;
        data.numSamples = kFrames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
    }
    bool outputUntouched() const
    {
        for (int32 i = 0; i < kFrames; ++i)
            if (outL[static_cast<std::size_t>(i)] != kMark || outR[static_cast<std::size_t>(i)] != kMark) return false;
        return true;
    }
};

// A queue that answers whatever it is told to: a point count with no readable points, or points
// it fails to give.
class HostileQueue final : public vst3host::HostObject<IParamValueQueue> {
public:
    HostileQueue(ParamID id, int32 count) : id(id), count(count) {}
    ParamID VST3_CALL getParameterId() override { return id; }
    int32 VST3_CALL getPointCount() override { return count; }
    tresult VST3_CALL getPoint(int32 index, int32* offset, ParamValue* value) override
    {
        if (index % 2 == 0) return kInvalidArgument;
        *offset = index * 1000 - 5000;
        *value = index;
        return kResultOk;
    }
    tresult VST3_CALL addPoint(int32, ParamValue, int32*) override { return kResultFalse; }

private:
    ParamID id;
    int32 count;
};

// A queue claiming `count` points, of which it gives those before `failFrom` (the value of point
// i at offset i / 256, so ascending); it counts what it is asked for.
class ClaimingQueue final : public vst3host::HostObject<IParamValueQueue> {
public:
    ClaimingQueue(ParamID id, int32 count, int32 failFrom) : id(id), count(count), failFrom(failFrom) {}
    ParamID VST3_CALL getParameterId() override { return id; }
    int32 VST3_CALL getPointCount() override { return count; }
    tresult VST3_CALL getPoint(int32 index, int32* offset, ParamValue* value) override
    {
        ++calls;
        lastAsked = index;
        if (index < 0 || index >= failFrom) return kInvalidArgument;
        *offset = index / 256;
        *value = valueOf(index);
        return kResultOk;
    }
    tresult VST3_CALL addPoint(int32, ParamValue, int32*) override { return kResultFalse; }
    static double valueOf(int32 index) { return (index % 1000) / 1000.0; }

    long calls = 0;
    int32 lastAsked = -1;

private:
    ParamID id;
    int32 count, failFrom;
};

class ClaimingChanges final : public vst3host::HostObject<IParameterChanges> {
public:
    explicit ClaimingChanges(std::vector<ClaimingQueue*> queues) : queues(std::move(queues)) {}
    int32 VST3_CALL getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* VST3_CALL getParameterData(int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[static_cast<std::size_t>(index)] : nullptr;
    }
    IParamValueQueue* VST3_CALL addParameterData(const ParamID*, int32*) override { return nullptr; }

private:
    std::vector<ClaimingQueue*> queues;
};

class HostileChanges final : public vst3host::HostObject<IParameterChanges> {
public:
    explicit HostileChanges(int32 count) : count(count) {}
    int32 VST3_CALL getParameterCount() override { return count; }
    IParamValueQueue* VST3_CALL getParameterData(int32 index) override
    {
        switch (index % 4) {
        case 0: return nullptr;
        case 1: return &sparse;
        case 2: return &unknown;
        default: return &negative;
        }
    }
    IParamValueQueue* VST3_CALL addParameterData(const ParamID*, int32*) override { return nullptr; }

private:
    int32 count;
    HostileQueue sparse{0, 7}, unknown{12345, 3}, negative{1, -4};
};

}  // namespace

TEST(Vst3Hostile, ProcessBeforeSetupIsNotInitializedAndTouchesNothing)
{
    auto plugin = newVst3Instance();
    Buffers b;
    EXPECT_EQ(plugin->processor().process(&b.data), kNotInitialized);
    EXPECT_TRUE(b.outputUntouched());
    EXPECT_EQ(plugin->processor().process(nullptr), kInvalidArgument);
}

TEST(Vst3Hostile, MalformedCallsAreRefusedAndTouchNoBuffer)
{
    const struct {
        const char* name;
        std::function<void(Buffers&)> spoil;
        tresult expected;
    } cases[] = {
        {"no input bus", [](Buffers& b) { b.data.inputs = nullptr; }, kInvalidArgument},
        {"no output bus", [](Buffers& b) { b.data.outputs = nullptr; }, kInvalidArgument},
        {"zero input buses", [](Buffers& b) { b.data.numInputs = 0; }, kInvalidArgument},
        {"negative output buses", [](Buffers& b) { b.data.numOutputs = -1; }, kInvalidArgument},
        {"a mono input", [](Buffers& b) { b.in.numChannels = 1; }, kInvalidArgument},
        {"three output channels", [](Buffers& b) { b.out.numChannels = 3; }, kInvalidArgument},
        {"no channel array", [](Buffers& b) { b.in.channelBuffers32 = nullptr; }, kInvalidArgument},
        {"a null channel", [](Buffers& b) { b.inputs[1] = nullptr; }, kInvalidArgument},
        {"a null output channel", [](Buffers& b) { b.outputs[0] = nullptr; }, kInvalidArgument},
        {"an unknown sample size", [](Buffers& b) { b.data.symbolicSampleSize = 5; }, kInvalidArgument},
        {"a negative sample count", [](Buffers& b) { b.data.numSamples = -1; }, kInvalidArgument},
        {"the smallest sample count", [](Buffers& b) { b.data.numSamples = std::numeric_limits<int32>::min(); },
         kInvalidArgument},
    };
    auto plugin = startedVst3Instance();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Buffers b;
        k.spoil(b);
        EXPECT_EQ(plugin->processor().process(&b.data), k.expected);
        EXPECT_TRUE(b.outputUntouched());
    }
    Buffers good;
    EXPECT_EQ(plugin->processor().process(&good.data), kResultOk);
    EXPECT_FALSE(good.outputUntouched());
    for (float v : good.outL) EXPECT_LT(std::fabs(v), 2.0f);
}

// A set-up that cannot be processed is refused, and the one before it holds: the instance then
// sounds as set up before, bit for bit. A rate is one that the VST 2.4 effSetSampleRate's float
// can carry and that is positive and finite (as CLAP's activate and LV2's instantiate take it).
TEST(Vst3Hostile, SetupRefusesWhatCannotBeProcessed)
{
    const double kInf = std::numeric_limits<double>::infinity();
    const struct {
        ProcessSetup setup;
        tresult expected;
    } cases[] = {
        {{kRealtime, kSample32, 0, 44100.0}, kInvalidArgument},
        {{kRealtime, kSample32, -512, 44100.0}, kInvalidArgument},
        {{kRealtime, 2, 512, 44100.0}, kInvalidArgument},
        {{kRealtime, kSample32, 512, std::nan("")}, kInvalidArgument},
        {{kRealtime, kSample32, 512, -std::nan("")}, kInvalidArgument},
        {{kRealtime, kSample32, 512, kInf}, kInvalidArgument},
        {{kRealtime, kSample32, 512, -kInf}, kInvalidArgument},
        {{kRealtime, kSample32, 512, 0.0}, kInvalidArgument},
        {{kRealtime, kSample32, 512, -0.0}, kInvalidArgument},
        {{kRealtime, kSample32, 512, -44100.0}, kInvalidArgument},
        {{kRealtime, kSample64, 512, 1e300}, kInvalidArgument},  // an infinite float
        {{kRealtime, kSample32, 512, 1e-50}, kInvalidArgument},  // a float of zero
        {{kOffline, kSample64, 1, 8000.0}, kResultOk},
        {{kPrefetch, kSample32, 8192, 384000.0}, kResultOk},
        {{kRealtime, kSample32, 512, 1.0}, kResultOk},
    };
    const Stereo<float> in = noise<float>(3000, 8);
    reseedRuntime(6);
    auto reference = startedVst3Instance(48000.0, 512);
    const Stereo<float> expected = runVst3(*reference, in);
    for (auto k : cases) {
        SCOPED_TRACE(std::to_string(k.setup.maxSamplesPerBlock) + " frames at " + std::to_string(k.setup.sampleRate));
        reseedRuntime(6);
        auto plugin = newVst3Instance();
        ASSERT_EQ(plugin->setup(48000.0, 512), kResultOk);
        EXPECT_EQ(plugin->processor().setupProcessing(&k.setup), k.expected);
        if (k.expected == kResultOk) continue;
        ASSERT_EQ(plugin->start(), kResultOk);
        EXPECT_TRUE(sameBits(runVst3(*plugin, in), expected));
    }
    auto plugin = newVst3Instance();
    EXPECT_EQ(plugin->processor().setupProcessing(nullptr), kInvalidArgument);
}

// Queues that lie about their points, name unknown parameters, give offsets out of order or
// outside the block and values no parameter should hold: the call still answers and the
// instance still sounds.
TEST(Vst3Hostile, HostileParameterQueuesAreSurvived)
{
    auto plugin = startedVst3Instance();
    Buffers b;
    HostileChanges lying(1000000);
    b.data.inputParameterChanges = &lying;
    EXPECT_EQ(plugin->processor().process(&b.data), kResultOk);

    vst3host::ParameterChangeList odd;
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    odd.add(2, 200, 0.3);
    odd.add(2, 10, kNaN);  // out of order
    odd.add(2, -50, 0.9);
    odd.add(4, 1 << 30, 0.2);  // beyond the block
    odd.add(3, 0, std::numeric_limits<double>::infinity());
    odd.add(3, 100, 0.0);
    odd.add(kBypassId, 128, 1.0);
    odd.add(kBypassId, 128, 0.0);
    odd.add(0xFFFFFFFFu, 5, 1.0);
    odd.add(2, 255, 0.4);
    Buffers c;
    c.data.inputParameterChanges = &odd;
    EXPECT_EQ(plugin->processor().process(&c.data), kResultOk);
    EXPECT_EQ(plugin->parameter(2), 0.4f);
    EXPECT_EQ(plugin->parameter(3), 0.0);
    EXPECT_EQ(plugin->parameter(4), 0.2f);
    EXPECT_EQ(plugin->parameter(kBypassId), 0.0);

    // Back at sane values, it sounds bounded.
    Buffers d;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(plugin->processor().process(&d.data), kResultOk);
    for (float v : d.outL) EXPECT_LT(std::fabs(v), 2.0f);
}

// However many points a queue claims, one call reads no more than 65,536 of it: the first 65,535
// and the last, so the value the host ends the block on holds; and none after the first point the
// host fails to give, where the queue ends. Six queues claiming INT32_MAX points each cost no more.
TEST(Vst3Hostile, WhatOneCallReadsOfAQueueIsBounded)
{
    constexpr int32 kMost = std::numeric_limits<int32>::max();
    const struct {
        const char* name;
        int32 count, failFrom;
        long calls;       // asked of the queue in one call
        int32 lastAsked;  // the index asked last
        double value;     // the parameter's value after the call
    } cases[] = {
        {"INT32_MAX points, none given", kMost, 0, 1, 0, 0.5},
        {"INT32_MAX points, all given", kMost, kMost, 65536, kMost - 1, ClaimingQueue::valueOf(kMost - 1)},
        {"ten points, the fifth not given", 10, 4, 5, 4, ClaimingQueue::valueOf(3)},
        {"65,536 points", 65536, 65536, 65536, 65535, ClaimingQueue::valueOf(65535)},
        {"65,537 points", 65537, 65537, 65536, 65536, ClaimingQueue::valueOf(65536)},
        {"INT32_MAX points, the last not given", kMost, kMost - 1, 65536, kMost - 1, ClaimingQueue::valueOf(65534)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plugin = startedVst3Instance();
        ClaimingQueue queue(0, c.count, c.failFrom);
        ClaimingChanges changes({&queue});
        Buffers b;
        b.data.inputParameterChanges = &changes;
        EXPECT_EQ(plugin->processor().process(&b.data), kResultOk);
        EXPECT_EQ(queue.calls, c.calls);
        EXPECT_EQ(queue.lastAsked, c.lastAsked);
        EXPECT_EQ(plugin->parameter(0), static_cast<float>(c.value));
    }
    auto plugin = startedVst3Instance();
    std::vector<std::unique_ptr<ClaimingQueue>> queues;
    std::vector<ClaimingQueue*> listed;
    for (ParamID id : {0u, 1u, 2u, 3u, 4u, 100u, 101u}) {
        queues.push_back(std::make_unique<ClaimingQueue>(id, kMost, 0));
        listed.push_back(queues.back().get());
    }
    ClaimingChanges changes(listed);
    Buffers b;
    b.data.inputParameterChanges = &changes;
    EXPECT_EQ(plugin->processor().process(&b.data), kResultOk);
    for (const auto& q : queues) EXPECT_EQ(q->calls, 1);
}

}  // namespace mistvale::tests
