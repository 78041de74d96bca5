// What a host sees right after creation, and how creation behaves at the entry point.
#include "tests/support/plugin_under_test.h"

#include <gtest/gtest.h>
#include <vector>

namespace mistvale::tests {

namespace {

// Answers 0 to every request, the version query included, which the plug-in must take as a host it
// cannot run in.
VstIntPtr VSTCALLBACK hostWithoutVersion(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

// A VST callback is a plain function pointer and can capture nothing, so the log lives at
// namespace scope. A test that uses it has to clear it first.
std::vector<VstInt32> hostRequests;
VstIntPtr VSTCALLBACK recordingHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt)
{
    hostRequests.push_back(opcode);
    // Forwarding keeps the answers of a normal host, so creation succeeds while the requests are
    // being logged.
    return standardHostCallback(effect, opcode, index, value, ptr, opt);
}

}  // namespace

TEST(EffectRecord, BothEntryNamesCreateTheSameWorkingEffect)
{
    // The two exports must resolve to the same address, not merely to functions that behave alike.
    EXPECT_EQ(mistvaleLibrary().entryPoint("VSTPluginMain"), mistvaleLibrary().entryPoint("main"));
    for (const char* entry : {"VSTPluginMain", "main"}) {
        SCOPED_TRACE(entry);
        auto effect = newInstance(entry);
        const AEffect& r = effect->record();
        EXPECT_EQ(r.magic, kEffectMagic);
        EXPECT_EQ(r.numPrograms, 0);
        EXPECT_EQ(r.numParams, 5);
        EXPECT_EQ(r.numInputs, 2);
        EXPECT_EQ(r.numOutputs, 2);
        // The comparison covers the whole flag word, so an additional flag, such as one announcing
        // an editor, fails as well as a missing one.
        EXPECT_EQ(r.flags, effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing);
        // Hosts use this ID to find the plug-in again for a saved project, so changing it would
        // orphan existing sessions.
        EXPECT_EQ(r.uniqueID, 0x6D73616C);
        EXPECT_EQ(r.version, 1);
        EXPECT_EQ(r.initialDelay, 0);
        EXPECT_EQ(r.ioRatio, 1.0f);
        EXPECT_NE(r.processReplacing, nullptr);
        EXPECT_NE(r.processDoubleReplacing, nullptr);
        EXPECT_EQ(effect->programName(), "Default");
        EXPECT_EQ(effect->getParameter(0), 0.5f);
    }
}

TEST(EffectRecord, HostWithoutVersionOrCallbackGetsNoInstance)
{
    const PluginEntryProc entry = mistvaleLibrary().entryPoint("VSTPluginMain");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(hostWithoutVersion), nullptr);
    EXPECT_EQ(entry(nullptr), nullptr);
    // The test helper has to pass the refusal on as null too, and not wrap a null effect.
    EXPECT_EQ(HostedEffect::create(mistvaleLibrary(), "VSTPluginMain", hostWithoutVersion), nullptr);
}

TEST(EffectRecord, CreationAsksOnlyTheVersionAndResumeAsksNoMidi)
{
    hostRequests.clear();
    auto effect = HostedEffect::create(mistvaleLibrary(), "VSTPluginMain", recordingHost);
    ASSERT_NE(effect, nullptr);
    // Comparing whole vectors fixes the number of requests as well as their kind: a second version
    // query would fail.
    EXPECT_EQ(hostRequests, std::vector<VstInt32>{audioMasterVersion});
    effect->resume();
    effect->suspend();
    EXPECT_EQ(hostRequests, std::vector<VstInt32>{audioMasterVersion});
}

TEST(EffectRecord, InstancesShareNoState)
{
    constexpr int kFrames = 256;
    std::vector<double> impulseL(kFrames, 0.0), impulseR(kFrames, 0.0), ramp(kFrames);
    impulseL[0] = 1.0;
    impulseR[3] = -0.5;
    // The ramp runs from -0.008 to 0.008 and repeats every 17 frames, a signal unlike the impulses
    // given to the first instance.
    for (int i = 0; i < kFrames; ++i) ramp[i] = 0.001 * (i % 17) - 0.008;

    // Returns the left channel followed by the right in one vector, so a single comparison covers
    // both.
    auto process = [&](HostedEffect& effect, std::vector<double>& left, std::vector<double>& right) {
        std::vector<double> outL(kFrames), outR(kFrames);
        double* in[] = {left.data(), right.data()};
        double* out[] = {outL.data(), outR.data()};
        effect.processDoubleReplacing(in, out, kFrames);
        outL.insert(outL.end(), outR.begin(), outR.end());
        return outL;
    };

    // Construction takes its noise seeds from the runtime generator. Reseeding before each
    // creation gives all three instances equal seeds, so a difference in output can only come from
    // state that leaked between them.
    reseedRuntime(7);
    auto first = newInstance();
    reseedRuntime(7);
    auto second = newInstance();
    first->setParameter(3, 0.75f);
    first->setProgramName("Cathedral");
    // The output is dropped; the call is there to fill the first instance's reverb, whose tail
    // would sound in the second if they shared buffers.
    process(*first, impulseL, impulseR);

    reseedRuntime(7);
    auto untouched = newInstance();
    EXPECT_EQ(second->getParameter(3), 0.0f);
    EXPECT_EQ(second->programName(), "Default");
    // The second instance existed while the first was changed and run, yet it must match one
    // created afterwards, bit for bit.
    EXPECT_EQ(process(*second, ramp, ramp), process(*untouched, ramp, ramp));
}

}  // namespace mistvale::tests
