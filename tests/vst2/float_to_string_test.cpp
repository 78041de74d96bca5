// The platform's value display, straight from the vst/ layer.
#include "formats/vst2/audio_effect.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace mistvale::tests {

using namespace formats::vst2;

namespace {
// Fills the buffer with '#' before the call so that every byte written can be told from one left
// alone. The limit counts characters without the terminator, so the callee may touch limit + 1
// bytes, and the limit must stay below 64 here.
std::string display(float value, VstInt32 limit = kVstMaxParamStrLen)
{
    char text[64];
    std::memset(text, '#', sizeof text);
    AudioEffect::float2string(value, text, limit);
    // The terminator is expected at the limit even when the text is shorter, as with "nan".
    EXPECT_EQ(text[limit], '\0');
    for (std::size_t i = static_cast<std::size_t>(limit) + 1; i < sizeof text; ++i) EXPECT_EQ(text[i], '#');
    return text;
}
}  // namespace

TEST(FloatToString, UnitValuesShowSixDecimalsCutFromTheExactValue)
{
    // Digits are cut, not rounded: 0.7f is really 0.69999998..., so it shows 0.699999. 1e-6f lies
    // just below one millionth and shows as zero, while 1.0000001e-6f lies just above and shows
    // 0.000001. Negative zero loses its sign.
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.5f, "0.500000"},          {1.0f, "1.000000"},  {0.0f, "0.000000"},        {0.7f, "0.699999"},
                 {0.25f, "0.250000"},         {0.3f, "0.300000"},  {0.9999999f, "0.999999"},  {1e-6f, "0.000000"},
                 {1.0000001e-6f, "0.000001"}, {-0.0f, "0.000000"}, {0.123456789f, "0.123456"}};
    for (const auto& c : cases) EXPECT_EQ(display(c.value), c.text) << c.value;
}

#if !defined(_WIN32)  // needs the C library's exact decimal expansion
TEST(FloatToString, AgreesWithTheExactDecimalExpansionAcrossTheUnitRange)
{
    // The bit patterns of positive floats rise with their values, so stepping through the integers
    // samples the range in order, about 16,800 values in all.
    for (std::uint32_t bits = 0x35800000u; bits <= 0x3F800000u; bits += 9973) {  // 2^-20 up to 1
        float value;
        std::memcpy(&value, &bits, sizeof value);
        char exact[80];
        // A float of at least 2^-20 has at most 43 decimals, so 50 print it exactly and the first
        // eight characters are the true cut.
        std::snprintf(exact, sizeof exact, "%.50f", static_cast<double>(value));
        ASSERT_EQ(display(value), std::string(exact, 8)) << exact;
    }
}
#endif

TEST(FloatToString, OtherValuesStayWithinTheLimit)
{
    EXPECT_EQ(display(1.5f), "1.500000");
    // The sign takes one of the eight places, so one decimal fewer fits.
    EXPECT_EQ(display(-0.5f), "-0.50000");
    EXPECT_EQ(display(12.75f), "12.75000");
    EXPECT_EQ(display(12345678.0f), "12345678");
    EXPECT_EQ(display(std::numeric_limits<float>::quiet_NaN()), "nan");
    EXPECT_EQ(display(-std::numeric_limits<float>::infinity()), "-inf");
    // These have too many digits for eight characters, so an exponent form is expected, good to
    // one percent and with the right sign.
    for (float large : {123456789.0f, -1e20f, 3.4e38f, -3.4e38f}) {
        const std::string text = display(large);
        EXPECT_LE(text.size(), 8u);
        EXPECT_NE(text.find('e'), std::string::npos) << text;
        EXPECT_NEAR(std::stod(text) / large, 1.0, 0.01) << text;
    }
    EXPECT_EQ(display(0.5f, 3), "0.5");
    EXPECT_EQ(display(0.5f, 0), "");
}

}  // namespace mistvale::tests
