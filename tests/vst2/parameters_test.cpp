/*
 * Checks the parameters as a host reads and writes them, by index through getParameter,
 * setParameter and the text requests. A table holds the expected state of a fresh instance; the
 * later tests write values and compare what is read back. Indices outside the range must leave the
 * stored values and the caller's text buffers as they were.
 */
#include "tests/support/plugin_under_test.h"
#include "tests/support/text_answer.h"

#include <gtest/gtest.h>
#include <iterator>
#include <limits>

namespace mistvale::tests {

namespace {
struct ParameterRow {
    const char* name;
    float defaultValue;
    const char* display;
};
// A row's position is its parameter index, so the order here is part of what hosts depend on for
// automation and saved state.
const ParameterRow kRows[] = {
    {"Replace", 0.5f, "0.500000"}, {"Derez", 1.0f, "1.000000"},   {"Filter", 1.0f, "1.000000"},
    {"Wider", 0.0f, "0.000000"},   {"Dry/Wet", 1.0f, "1.000000"},
};
}  // namespace

TEST(Parameters, NamesDefaultsLabelsAndDisplaysAfterCreation)
{
    auto effect = newInstance();
    for (VstInt32 i = 0; i < static_cast<VstInt32>(std::size(kRows)); ++i) {
        SCOPED_TRACE(kRows[i].name);
        EXPECT_EQ(effect->getParameter(i), kRows[i].defaultValue);
        const TextAnswer name(*effect, effGetParamName, i), label(*effect, effGetParamLabel, i),
            display(*effect, effGetParamDisplay, i);
        EXPECT_EQ(name.text(), kRows[i].name);
        EXPECT_EQ(label.text(), "");
        EXPECT_EQ(display.text(), kRows[i].display);
        EXPECT_TRUE(name.boundedBy(kVstMaxParamStrLen));
        EXPECT_TRUE(label.boundedBy(kVstMaxParamStrLen));
        EXPECT_TRUE(display.boundedBy(kVstMaxParamStrLen));
    }
}

TEST(Parameters, ValuesAreStoredUnchangedAndDisplayedCut)
{
    auto effect = newInstance();
    // Storage keeps the exact float while the text is cut to six decimals: 0.999999f is really
    // 0.99999899..., so it shows 0.999998.
    const struct {
        float value;
        const char* display;
    } cases[] = {{0.25f, "0.250000"}, {0.7f, "0.699999"},  {1.5f, "1.500000"},
                 {0.1f, "0.100000"},  {1e-7f, "0.000000"}, {0.999999f, "0.999998"}};
    for (const auto& c : cases) {
        effect->setParameter(0, c.value);
        EXPECT_EQ(effect->getParameter(0), c.value);
        EXPECT_EQ(effect->parameterDisplay(0), c.display) << c.value;
    }
    // A value below zero is read back as written, with no clamp on the way in.
    effect->setParameter(2, -3.0f);
    EXPECT_EQ(effect->getParameter(2), -3.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    effect->setParameter(4, nan);
    // A NaN is unequal to itself, so this inequality is how the test sees that it was kept.
    EXPECT_TRUE(effect->getParameter(4) != effect->getParameter(4));
}

TEST(Parameters, IndicesOutsideTheRangeReadZeroWriteNothingAndLeaveTextsAlone)
{
    auto effect = newInstance();
    // The chunk holds all five values, so comparing it at the end shows that no stray write landed
    // on a neighbour.
    const auto before = effect->chunk();
    // Index 5 is the first past the end; the negative ones would pass a check of the upper bound
    // alone.
    for (VstInt32 index : {5, -1, 1000, std::numeric_limits<VstInt32>::min()}) {
        SCOPED_TRACE(index);
        effect->setParameter(index, 0.3f);
        EXPECT_EQ(effect->getParameter(index), 0.0f);
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
            EXPECT_TRUE(TextAnswer(*effect, opcode, index).untouched());
    }
    EXPECT_EQ(effect->chunk(), before);
}

}  // namespace mistvale::tests
