/*
 * Checks how the plug-in identifies itself to a host: its names, version and category, and which
 * capability strings it affirms. Each test asks a fresh instance through the dispatcher's helpers.
 */
#include "tests/support/plugin_under_test.h"
#include "tests/support/text_answer.h"

#include <gtest/gtest.h>

namespace mistvale::tests {

TEST(Identity, NamesVersionAndCategory)
{
    auto effect = newInstance();
    const struct {
        VstInt32 opcode;
        const char* text;
        std::size_t limit;
    } names[] = {{effGetEffectName, "Mistvale", kVstMaxEffectNameLen},
                 {effGetVendorString, "quillforge", kVstMaxVendorStrLen},
                 {effGetProductString, "quillforge Mistvale", kVstMaxProductStrLen}};
    for (const auto& n : names) {
        // Constructing the answer sends the request; text, result and bounds are then read from
        // what came back.
        const TextAnswer answer(*effect, n.opcode);
        EXPECT_EQ(answer.text(), n.text);
        EXPECT_EQ(answer.result, 1);
        EXPECT_TRUE(answer.boundedBy(n.limit));
    }
    // The second round shows that asking does not change the answer.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(effect->vendorVersion(), 1000);
        EXPECT_EQ(effect->category(), kPlugCategEffect);
    }
}

TEST(Identity, CanDoMatchesWholeStringsExactly)
{
    auto effect = newInstance();
    for (const char* yes : {"plugAsChannelInsert", "plugAsSend", "x2in2out"}) EXPECT_EQ(effect->canDo(yes), 1) << yes;
    // Near misses in case, length and trailing blanks must get -1, a firm no. "x2in2ou" and
    // "plugAsChannelInsertX" would catch a comparison that stops at the shorter string.
    for (const char* no : {"X2in2out", "plugassend", "x2in2out ", "plugAs", "", "receiveVstMidiEvent", "bypass",
                           "plugAsChannelInsertX", "x2in2ou"})
        EXPECT_EQ(effect->canDo(no), -1) << '"' << no << '"';
}

}  // namespace mistvale::tests
