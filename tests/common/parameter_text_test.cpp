// Displays and the way back: every display of a value in [0, 1] reads back to a value that shows
// it again, typed numbers read as a user means them, and anything else is refused untouched.
#include "formats/common/parameter_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace mistvale::tests {

using namespace formats;

namespace {

// The limit of 8 leaves out the terminator, so nine bytes hold the longest text.
std::string display(float value)
{
    char text[9];
    formatParameterValue(value, text, 8);
    return text;
}

}  // namespace

TEST(ParameterText, EveryDisplayOfTheUnitRangeReadsBackToAValueShowingIt)
{
    // The texts are built from integers, so no float rounding decides what is expected: step 7
    // gives "0.000007" and step 1000000 gives "1.000000".
    for (int step = 0; step <= 1000000; ++step) {
        char text[16];
        std::snprintf(text, sizeof text, "%d.%06d", step / 1000000, step % 1000000);
        // Starts outside [0, 1], so a parse that reported success without writing would fail the
        // checks below.
        float value = -1.0f;
        ASSERT_TRUE(parseParameterValue(text, value)) << text;
        ASSERT_EQ(display(value), text);
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
    }
}

TEST(ParameterText, AValueReadBackFromItsDisplayIsWithinOneDisplayStep)
{
    // An ASSERT inside the lambda ends only that call; the loops below go on to the next value.
    const auto check = [](float value) {
        const std::string text = display(value);
        float back = -1.0f;
        ASSERT_TRUE(parseParameterValue(text.c_str(), back)) << text;
        ASSERT_EQ(display(back), text) << value;
        // Two values with the same six decimals differ by less than one step of 1e-6; the
        // subtraction is done in double so that float rounding does not blur it.
        ASSERT_LT(std::fabs(static_cast<double>(back) - value), 1e-6) << text;  // the same display step
    };
    // Ascending bit patterns of non-negative floats are ascending values, so the stride takes in
    // subnormals and some 2046 values of each binade. It steps over 1.0 itself, which the edges
    // below cover.
    for (std::uint32_t bits = 0; bits <= 0x3F800000u; bits += 4099) {  // 0 up to 1
        float value;
        std::memcpy(&value, &bits, sizeof value);
        check(value);
    }
    for (float edge : {0.0f, 1.0f, 0.7f, 0.5f, 0.9999999f, 1e-6f, 0.1f, 0.3f}) check(edge);

    // The nearest float to 0.7 lies just under it, about 0.69999999, and the display cuts digits
    // off rather than rounding them up.
    EXPECT_EQ(display(0.7f), "0.699999");
    float back = 0.0f;
    ASSERT_TRUE(parseParameterValue("0.699999", back));
    EXPECT_EQ(display(back), "0.699999");
    ASSERT_TRUE(parseParameterValue("1.000000", back));
    EXPECT_EQ(back, 1.0f);
    ASSERT_TRUE(parseParameterValue("0.000000", back));
    EXPECT_EQ(back, 0.0f);
}

TEST(ParameterText, TypedNumbersReadAsWritten)
{
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"0.25", 0.25f},           {" 1", 1.0f}, {"1", 1.0f},     {"0.5\t", 0.5f},   {"+0.5", 0.5f},
        {"-0.5", -0.5f},           {".5", 0.5f}, {"5.", 5.0f},    {"2.5e-1", 0.25f}, {"25E-2", 0.25f},
        {"12.75", 12.75f},         {"0", 0.0f},  {"00.50", 0.5f}, {"1e-40", 1e-40f}, {"3.4028234e38", 3.4028234e38f},
        {"0.7", 0.70000005f},  // the float nearest 0.7 shows 0.699999; the one above it shows what was typed
        {"0.1234567", 0.1234567f},
    };
    for (const auto& c : cases) {
        float value = -7.0f;
        EXPECT_TRUE(parseParameterValue(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    float value = 0.0f;
    ASSERT_TRUE(parseParameterValue("0.7", value));
    EXPECT_EQ(display(value), "0.700000");
}

TEST(ParameterText, DisplaysOutsideTheUnitRangeReadBack)
{
    for (float value : {-0.5f, 1.5f, 12.75f, 12345678.0f, -3.25f}) {
        float back = 0.0f;
        ASSERT_TRUE(parseParameterValue(display(value).c_str(), back)) << display(value);
        EXPECT_EQ(back, value);
    }
    // Eight characters cannot hold the nine digits of 123456789, so only closeness is asked, as a
    // ratio: within 1% at any magnitude, and a lost sign would give -1.
    for (float large : {123456789.0f, -1e20f, 3.4e38f}) {
        float back = 0.0f;
        ASSERT_TRUE(parseParameterValue(display(large).c_str(), back)) << display(large);
        EXPECT_NEAR(back / large, 1.0f, 0.01f) << display(large);
    }
}

TEST(ParameterText, AnythingElseIsRefusedAndLeavesTheValueAlone)
{
    // 1e39 is beyond the largest float and 1e-50 below the smallest subnormal, while 1e-40 above
    // still reads. Spaces and tabs around a number pass, a newline does not.
    for (const char* text :
         {"",       " ",        "\t",   "0,5",   "0.5x",  "0.5 x", "x0.5",  "abc",   "nan",   "-nan", "inf",
          "-inf",   "infinity", "1e39", "-1e39", "1e-50", ".",     "-",     "+",     "e5",    "1e",   "1e+",
          "0x1p-1", "--1",      "+-1",  "- 1",   "1..2",  "0.5.",  "1e5.0", "0.5\n", "\n0.5", "1,000"}) {
        float value = 0.125f;
        EXPECT_FALSE(parseParameterValue(text, value)) << '"' << text << '"';
        EXPECT_EQ(value, 0.125f) << text;
    }
    float value = 0.125f;
    EXPECT_FALSE(parseParameterValue(nullptr, value));
    EXPECT_EQ(value, 0.125f);
}

TEST(ParameterText, FormattingKeepsToTheLimitAndLeavesANullTextAlone)
{
    char text[12];
    std::memset(text, '#', sizeof text);
    formatParameterValue(0.5f, text, 3);
    EXPECT_STREQ(text, "0.5");
    // The terminator went to index 3, the limit itself; nothing past it may be touched.
    EXPECT_EQ(text[4], '#');
    formatParameterValue(0.5f, text, 10);
    EXPECT_STREQ(text, "0.500000");
    // The text ends at index 7, and the rest is zeroed up to and including the limit; index 11
    // stays as the guard.
    for (int i = 8; i <= 10; ++i) EXPECT_EQ(text[i], '\0');
    EXPECT_EQ(text[11], '#');
    // Passes by returning: a null text must not be written through.
    formatParameterValue(0.5f, nullptr, 8);
}

}  // namespace mistvale::tests
