// Requests Mistvale leaves to the platform get the default answers hosts rely on.
#include "tests/support/plugin_under_test.h"

#include <gtest/gtest.h>
#include <vector>

namespace mistvale::tests {

TEST(DispatcherDefaults, AnswersOfAVst24Effect)
{
    // The dispatcher's arguments are opcode, index, value and pointer, so the request to set
    // program 3 carries the 3 as its value. It is answered with 0, and the program read back
    // afterwards is still 0.
    auto effect = newInstance();
    EXPECT_EQ(effect->dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(effect->dispatch(effGetTailSize), 0);
    EXPECT_EQ(effect->dispatch(effGetProgram), 0);
    EXPECT_EQ(effect->dispatch(effSetProgram, 0, 3), 0);
    EXPECT_EQ(effect->dispatch(effGetProgram), 0);
    // Known opcodes stand beside raw numbers here. 12345 and -1 take the dispatcher past both ends
    // of the opcode range, so a table lookup without bounds would show up.
    for (const VstInt32 opcode : std::vector<VstInt32>{
             effEditGetRect, effEditOpen, effGetInputProperties, effGetOutputProperties, effSetProcessPrecision,
             effStartProcess, effStopProcess, effSetBypass, effGetParameterProperties, effString2Parameter,
             effGetNumMidiInputChannels, 9, 22, 80, 12345, -1}) {
        EXPECT_EQ(effect->dispatch(opcode), 0) << "opcode " << opcode;
    }
}

TEST(DispatcherDefaults, EveryParameterCanBeAutomated)
{
    auto effect = newInstance();
    for (VstInt32 index = 0; index < 5; ++index)  // the five a host sees, and no more
        EXPECT_EQ(effect->dispatch(effCanBeAutomated, index), 1);
    // Index 5 is the first one past the end, and -1 would slip past a check of the upper bound
    // alone.
    EXPECT_EQ(effect->dispatch(effCanBeAutomated, 5), 0);
    EXPECT_EQ(effect->dispatch(effCanBeAutomated, -1), 0);
}

TEST(DispatcherDefaults, NullPointersFromTheHostAreRefused)
{
    auto effect = newInstance();
    for (const VstInt32 opcode : std::vector<VstInt32>{
             effGetParamName, effGetParamLabel, effGetParamDisplay, effGetProgramName, effSetProgramName,
             effGetEffectName, effGetVendorString, effGetProductString, effGetChunk, effSetChunk}) {
        // The value 20 is a plausible text limit and the exact chunk size, so the null pointer is
        // the only thing wrong with each request.
        EXPECT_EQ(effect->dispatch(opcode, 0, 20, nullptr), 0) << "opcode " << opcode;
    }
    // In this protocol -1 means a definite no, while 0 would mean that the plug-in does not know.
    EXPECT_EQ(effect->dispatch(effCanDo, 0, 0, nullptr), -1);
    // effSetProgramName was among the requests above, so the name must have survived it.
    EXPECT_EQ(effect->programName(), "Default");
}

TEST(DispatcherDefaults, DeprecatedAccumulatingProcessLeavesTheOutputAlone)
{
    auto effect = newInstance();
    // Input and output both start at non-zero values, so adding to the output, overwriting it and
    // clearing it would each change the 7.0.
    std::vector<float> in(16, 0.25f), outL(16, 7.0f), outR(16, 7.0f);
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {outL.data(), outR.data()};
    effect->record().process(&effect->record(), inputs, outputs, 16);
    EXPECT_EQ(outL, std::vector<float>(16, 7.0f));
    EXPECT_EQ(outR, std::vector<float>(16, 7.0f));
}

}  // namespace mistvale::tests
