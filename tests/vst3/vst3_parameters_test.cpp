// The parameters as a VST3 host lists, shows, types and sets them: the five of the VST 2.4 plug-in
// with its names, defaults and display texts, plus the host's bypass and the program change (its
// own tests are the programs'); values stored as the VST 2.4 plug-in stores them, and typed ones
// only within their range.
#include "tests/vst3/vst3_plugin_under_test.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace mistvale::tests {

namespace {

// Narrows each UTF-16 unit to one char up to the terminator, so the result is faithful for ASCII
// text only.
std::string ascii(const char16_t* text)
{
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

// Widens byte by byte, which is correct for ASCII only: a UTF-8 sequence would become several
// wrong units.
std::u16string utf16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::string display(IEditController& controller, ParamID id, double value)
{
    String128 text;
    // The filler makes stale buffer content visible: a text written without its terminator would
    // drag '#' characters into the result.
    std::fill(std::begin(text), std::end(text), u'#');
    EXPECT_EQ(controller.getParamStringByValue(id, value, text), kResultOk);
    return ascii(text);
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    // Copying the bytes lets NaNs be compared, which == always calls unequal, and tells -0 from
    // +0, which == calls equal.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The float a VST 2.4 host would hand over for `value`: far beyond the float range, an infinity.
float hostFloat(double value)
{
    // Casting a finite double outside the float range is undefined in C++, so such values become
    // infinities first. The largest float is about 3.4e38, hence 1e300 takes the first branch and
    // 1e30 the plain cast. A NaN fails the comparison and is cast as it is.
    return std::fabs(value) > 1e39 ? static_cast<float>(std::copysign(kInf, value)) : static_cast<float>(value);
}

}  // namespace

TEST(Vst3Parameters, TheFiveOfTheTableThenTheBypassAndTheProgramChange)
{
    auto plugin = newVst3Instance();
    IEditController& c = plugin->controller();
    ASSERT_EQ(c.getParameterCount(), 7);
    const struct {
        ParamID id;
        const char* title;
        int32 stepCount;
        double defaultValue;
        int32 flags;
    } expected[] = {
        {0, "Replace", 0, 0.5, 1},
        {1, "Derez", 0, 1.0, 1},
        {2, "Filter", 0, 1.0, 1},
        {3, "Wider", 0, 0.0, 1},
        {4, "Dry/Wet", 0, 1.0, 1},
        {100, "Bypass", 1, 0.0, 1 | (1 << 16)},       // kCanAutomate | kIsBypass
        {101, "Program", 7, 0.0, 1 | 8 | (1 << 15)},  // kCanAutomate | kIsList | kIsProgramChange
    };
    for (int32 i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        formats::vst3::ParameterInfo info;
        std::memset(&info, 0x55, sizeof info);
        ASSERT_EQ(c.getParameterInfo(i, &info), kResultOk);
        EXPECT_EQ(info.id, expected[i].id);
        EXPECT_EQ(ascii(info.title), expected[i].title);
        EXPECT_EQ(ascii(info.shortTitle), expected[i].title);
        EXPECT_EQ(ascii(info.units), "");
        EXPECT_EQ(info.stepCount, expected[i].stepCount);
        EXPECT_EQ(info.defaultNormalizedValue, expected[i].defaultValue);
        EXPECT_EQ(info.unitId, 0);
        EXPECT_EQ(info.flags, expected[i].flags);
        EXPECT_EQ(plugin->parameter(info.id), expected[i].defaultValue);
    }
    formats::vst3::ParameterInfo info{};
    EXPECT_EQ(c.getParameterInfo(7, &info), kInvalidArgument);
    EXPECT_EQ(c.getParameterInfo(-1, &info), kInvalidArgument);
    EXPECT_EQ(c.getParameterInfo(0, nullptr), kInvalidArgument);
}

// The texts are the VST 2.4 plug-in's displays of the same float, for any value a host may hand in.
TEST(Vst3Parameters, ValueTextsAreTheVst2Displays)
{
    auto plugin = newVst3Instance();
    auto vst2 = newInstance();
    EXPECT_EQ(display(plugin->controller(), 0, 0.5), "0.500000");
    // The float nearest to 0.7 is about 0.69999999. The display cuts after six decimals instead of
    // rounding, so it reads 0.699999.
    EXPECT_EQ(display(plugin->controller(), 3, 0.7), "0.699999");
    EXPECT_EQ(display(plugin->controller(), 4, 1.0), "1.000000");
    for (double value : {0.0, 0.25, 0.7, 1.0 / 3.0, 0.999999999, 1e-9, -0.5, 1.5, 12.75, -3e7, 1e30, 1e300, -1e300,
                         kInf, -kInf, kNaN}) {
        for (ParamID id = 0; id < 5; ++id) {
            // The VST 2.4 display shows the stored value, so the value must be set first; the VST3
            // call formats its argument directly.
            vst2->setParameter(static_cast<VstInt32>(id), hostFloat(value));
            EXPECT_EQ(display(plugin->controller(), id, value), vst2->parameterDisplay(static_cast<VstInt32>(id)))
                << value;
        }
    }
    EXPECT_EQ(display(plugin->controller(), kBypassId, 0.0), "Off");
    EXPECT_EQ(display(plugin->controller(), kBypassId, 0.49), "Off");
    EXPECT_EQ(display(plugin->controller(), kBypassId, 1.0), "On");
    String128 text;
    // Id 5 falls in the gap between the table's ids and the bypass.
    EXPECT_EQ(plugin->controller().getParamStringByValue(5, 0.5, text), kInvalidArgument);
    EXPECT_EQ(plugin->controller().getParamStringByValue(0, 0.5, nullptr), kInvalidArgument);
}

TEST(Vst3Parameters, TypedTextsBackToValues)
{
    auto plugin = newVst3Instance();
    IEditController& c = plugin->controller();
    auto parse = [&](ParamID id, const std::string& text, double& value) {
        std::u16string typed = utf16(text);
        return c.getParamValueByString(id, typed.data(), &value);
    };
    // Every display within the range reads back as a value that shows the same display; one
    // outside it is refused, as a host's control would otherwise pass on what it never offers.
    for (float v : {0.0f, 0.5f, 0.7f, 0.123456789f, 1.0f}) {
        const std::string shown = display(c, 1, v);
        double back = -1.0;
        ASSERT_EQ(parse(1, shown, back), kResultOk) << shown;
        EXPECT_EQ(display(c, 1, back), shown);
    }
    for (float v : {1.5f, -0.25f, 1.0625f, -0.001f, 12.75f, 1e30f}) {
        const std::string shown = display(c, 1, v);
        double back = -1.0;
        EXPECT_EQ(parse(1, shown, back), kResultFalse) << shown;
        EXPECT_EQ(back, -1.0) << shown;
    }
    // A typed number: the value whose display shows it ("0.7" shows "0.700000", not the nearest
    // float's "0.699999").
    const struct {
        const char* text;
        tresult result;
        const char* shown;
    } typed[] = {
        {"0.25", kResultOk, "0.250000"}, {" 1", kResultOk, "1.000000"},   {"0.7", kResultOk, "0.700000"},
        {"0,5", kResultFalse, ""},       {"", kResultFalse, ""},          {"half", kResultFalse, ""},
        {"nan", kResultFalse, ""},       {"0.5 dB", kResultFalse, ""},    {"0", kResultOk, "0.000000"},
        {"1", kResultOk, "1.000000"},    {"5", kResultFalse, ""},         {"-3", kResultFalse, ""},
        {"1e30", kResultFalse, ""},      {"1.0000001", kResultFalse, ""}, {"-1e-30", kResultFalse, ""},
    };
    for (const auto& t : typed) {
        for (ParamID id = 0; id < 5; ++id) {
            double value = -7.0;
            EXPECT_EQ(parse(id, t.text, value), t.result) << t.text;
            if (t.result == kResultOk)
                EXPECT_EQ(display(c, id, value), t.shown) << t.text;
            else
                EXPECT_EQ(value, -7.0) << t.text;
        }
    }
    double value = -7.0;
    EXPECT_EQ(parse(kBypassId, "On", value), kResultOk);
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(parse(kBypassId, "Off", value), kResultOk);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(parse(kBypassId, "on", value), kResultFalse);
    // A number within the switch's range is one of its two ends, as a CLAP host reads it too.
    EXPECT_EQ(parse(kBypassId, "1", value), kResultOk);
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(parse(kBypassId, "0.2", value), kResultOk);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(parse(kBypassId, "2", value), kResultFalse);

    // Refused: an unknown id, null pointers, a character outside ASCII, no terminator in 128.
    std::u16string accented = u"0.5\u00e9";
    std::u16string unterminated(128, u'1');
    EXPECT_EQ(parse(5, "0.5", value), kInvalidArgument);
    EXPECT_EQ(c.getParamValueByString(0, nullptr, &value), kInvalidArgument);
    EXPECT_EQ(c.getParamValueByString(0, accented.data(), nullptr), kInvalidArgument);
    EXPECT_EQ(c.getParamValueByString(0, accented.data(), &value), kInvalidArgument);
    EXPECT_EQ(c.getParamValueByString(0, unterminated.data(), &value), kInvalidArgument);
}

TEST(Vst3Parameters, PlainValuesAreTheNormalizedOnesAndTheBypassIsASwitch)
{
    auto plugin = newVst3Instance();
    IEditController& c = plugin->controller();
    // 1.5 and -2.0 must pass through unchanged: the conversion doesn't clamp.
    for (double v : {0.0, 0.3, 1.0, 1.5, -2.0}) {
        for (ParamID id = 0; id < 5; ++id) {
            EXPECT_EQ(c.normalizedParamToPlain(id, v), v);
            EXPECT_EQ(c.plainParamToNormalized(id, v), v);
        }
    }
    // The switch turns on at 0.5 inclusive, so 0.3 is off.
    EXPECT_EQ(c.normalizedParamToPlain(kBypassId, 0.3), 0.0);
    EXPECT_EQ(c.normalizedParamToPlain(kBypassId, 0.5), 1.0);
    EXPECT_EQ(c.plainParamToNormalized(kBypassId, 1.0), 1.0);
    EXPECT_EQ(c.plainParamToNormalized(kBypassId, 0.0), 0.0);
}

// Stored as the VST 2.4 setParameter stores the float: no clamp, non-finite values as they are;
// a double beyond the float range as the infinity it rounds to.
TEST(Vst3Parameters, ValuesAreStoredAsTheVst2PluginStoresThem)
{
    auto plugin = newVst3Instance();
    auto vst2 = newInstance();
    IEditController& c = plugin->controller();
    const struct {
        double given;
        float stored;
    } values[] = {
        {0.1, 0.1f},
        {0.7, 0.7f},
        {1.5, 1.5f},
        {-1.0, -1.0f},
        {1e-50, 0.0f},
        {1e39, std::numeric_limits<float>::infinity()},
        {-1e300, -std::numeric_limits<float>::infinity()},
        {kInf, std::numeric_limits<float>::infinity()},
        {kNaN, std::numeric_limits<float>::quiet_NaN()},
        {static_cast<double>(std::numeric_limits<float>::max()) * (1.0 + 1e-9), std::numeric_limits<float>::max()},
    };
    for (const auto& v : values) {
        for (ParamID id = 0; id < 5; ++id) {
            ASSERT_EQ(c.setParamNormalized(id, v.given), kResultOk);
            vst2->setParameter(static_cast<VstInt32>(id), v.stored);
            const double got = c.getParamNormalized(id);
            EXPECT_EQ(bitsOf(static_cast<float>(got)), bitsOf(vst2->getParameter(static_cast<VstInt32>(id))))
                << v.given;
            if (got == got) {
                EXPECT_EQ(static_cast<double>(static_cast<float>(got)), got) << "a float's value";
            }
        }
    }
    EXPECT_EQ(c.setParamNormalized(kBypassId, 1.0), kResultOk);
    EXPECT_EQ(c.getParamNormalized(kBypassId), 1.0);
    EXPECT_EQ(c.setParamNormalized(kBypassId, 0.2), kResultOk);
    EXPECT_EQ(c.getParamNormalized(kBypassId), 0.0);
    EXPECT_EQ(c.setParamNormalized(kBypassId, 0.5), kResultOk);
    EXPECT_EQ(c.getParamNormalized(kBypassId), 1.0);
    EXPECT_EQ(c.setParamNormalized(kBypassId, kNaN), kResultOk);
    EXPECT_EQ(c.getParamNormalized(kBypassId), 0.0);
    for (ParamID unknown : {5u, 99u, 102u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(c.setParamNormalized(unknown, 0.5), kInvalidArgument);
        EXPECT_EQ(c.getParamNormalized(unknown), 0.0);
    }
}

}  // namespace mistvale::tests
