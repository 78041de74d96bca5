// The decimal reader gives what the C++ runtime's std::from_chars gives, bit for bit, range
// errors alike: on a table of the hard cases (midpoints between floats, written out exactly and a
// hair either side, the ends of the range, long texts) and on many random numbers.
#include "formats/common/decimal_to_float.h"
#include "tests/support/seeded_random.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <vector>

namespace mistvale::tests {

using namespace formats;

namespace {

constexpr float kUntouched = -7.25f;

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One text through both readers.
void expectSameAsRuntime(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    float ours = kUntouched, theirs = kUntouched;
    const DecimalRead read = decimalToFloat(begin, end, ours);
    const std::from_chars_result runtime = std::from_chars(begin, end, theirs);
    if (runtime.ptr == end && runtime.ec == std::errc()) {
        ASSERT_EQ(read, DecimalRead::ok) << text;
        ASSERT_EQ(bitsOf(ours), bitsOf(theirs)) << text << ": " << ours << " against " << theirs;
    } else if (runtime.ptr == end && runtime.ec == std::errc::result_out_of_range) {
        ASSERT_EQ(read, DecimalRead::outOfRange) << text;
        ASSERT_EQ(bitsOf(ours), bitsOf(kUntouched)) << text;
    } else {
        FAIL() << text << " is no number to the runtime: the table holds numbers only";
    }
}

// A double's exact decimal expansion (every binary fraction has one), in the exponent form.
std::string exactly(double value)
{
    char text[1200];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 1100);
    std::string digits(text, written.ptr);
    // Drop the trailing zeros of the mantissa, keeping one digit after the point.
    const auto e = digits.find('e');
    auto last = digits.find_last_not_of('0', e - 1);
    if (digits[last] == '.') ++last;
    return digits.substr(0, last + 1) + digits.substr(e);
}

// The same number a unit of the 10^-`extra`-th place (relative to the last digit) above or below.
std::string nudged(const std::string& exact, int extra, bool up)
{
    const auto e = exact.find('e');
    std::string mantissa = exact.substr(0, e);
    if (up) {
        mantissa += std::string(static_cast<std::size_t>(extra - 1), '0') + "1";
    } else {
        // Borrow from the last non-zero digit: ...d000 - 1 = ...(d-1)999.
        auto at = mantissa.find_last_not_of("0.");
        --mantissa[at];
        for (std::size_t i = at + 1; i < mantissa.size(); ++i)
            if (mantissa[i] == '0') mantissa[i] = '9';
        mantissa += std::string(static_cast<std::size_t>(extra), '9');
    }
    return mantissa + exact.substr(e);
}

// The midpoint between a positive float and the next one up: a tie, and a hair either side.
std::vector<std::string> midpointCases(float value)
{
    const double midpoint = (static_cast<double>(value) + std::nextafter(value, HUGE_VALF)) / 2;  // exact
    const std::string exact = exactly(midpoint);
    return {exact, nudged(exact, 1, true), nudged(exact, 1, false), nudged(exact, 60, true), nudged(exact, 60, false)};
}

}  // namespace

TEST(DecimalToFloat, TheHardCasesReadAsTheRuntimeReadsThem)
{
    std::vector<std::string> cases = {
        "0",
        "0.0",
        "000",
        ".0",
        "0.",
        "0e0",
        "0e999999999",
        "0.000e-99999",
        "1",
        "1.",
        ".1",
        "1.0",
        "0.5",
        "0.7",
        "0.699999",
        "0.1234567",
        "3.14159265358979323846",
        "00000000000000000000000000001",
        "1e0",
        "1E+0",
        "1e-0",
        "25E-2",
        "2.5e-1",
        "123456789",
        "16777216",
        "16777217",
        "16777219",
        "33554431",
        "33554433",
        "4294967295",
        "1e10",
        "1e38",
        "1e39",
        "1e-38",
        "1e-45",
        "1e-46",
        "1e-50",
        "1e-400",
        "1e400",
        "1e99999999999999999999",
        "1e-99999999999999999999",
        "3.4028234e38",
        "3.40282346e38",
        "3.4028235e38",
        "3.40282356e38",
        "3.4028235677973366e38",
        "3.4028235677973367e38",
        "3.4028236e38",
        "1.17549435e-38",
        "1.1754942e-38",
        "1.401298464324817e-45",
        "1.4e-45",
        "7e-46",
        "7.006e-46",
        "7.0064923216240854e-46",
        "7.0064923216240862e-46",
        "2.1019476964872256e-45",
    };
    // The range's ends written exactly: the largest float and the overflow threshold just above
    // it, the least normal and subnormal ones and half the latter.
    for (double edge : {3.4028234663852886e38, 3.4028235677973366e38, 0x1p-126, 0x1p-149, 0x1p-150, 0x1.8p-149})
        for (const std::string& text : {exactly(edge), nudged(exactly(edge), 1, true), nudged(exactly(edge), 1, false)})
            cases.push_back(text);
    // Ties and near-ties across the range, subnormals and the largest floats among them.
    for (std::uint32_t bits :
         {0x00000001u, 0x00000002u, 0x00000003u, 0x007FFFFEu, 0x007FFFFFu, 0x00800000u, 0x00800001u, 0x3F000000u,
          0x3F7FFFFFu, 0x3F800000u, 0x3F800001u, 0x3F333333u, 0x4B7FFFFFu, 0x4B800000u, 0x7F7FFFFEu})
        for (const std::string& text : midpointCases(floatOf(bits))) cases.push_back(text);
    // Long texts: many digits, a point far in, long runs of zeros.
    const std::string many(400, '3');
    cases.push_back("0." + many);
    cases.push_back(many + "e-400");
    cases.push_back("1" + std::string(300, '0') + "e-300");
    cases.push_back("1" + std::string(300, '0') + "1e-300");
    cases.push_back("0." + std::string(300, '0') + "1e300");
    cases.push_back("0." + std::string(300, '0') + "1e262");
    cases.push_back("0." + std::string(300, '0') + "1e254");
    cases.push_back("0." + std::string(300, '0') + "1e255");
    cases.push_back(std::string(39, '9'));
    cases.push_back(std::string(38, '9') + ".9999");
    for (const std::string& text : cases) expectSameAsRuntime(text);
}

TEST(DecimalToFloat, RandomNumbersReadAsTheRuntimeReadsThem)
{
    SeededRandom random(20270101);
    char text[512];
    for (int i = 0; i < 100000; ++i) {
        // Every finite float, written shortest, to nine digits and to seventeen; and the double
        // between two floats that it most likely lies near.
        const std::uint32_t bits = random.nextBits() & 0x7FFFFFFFu;
        const float value = floatOf(bits);
        if (!std::isfinite(value)) continue;
        for (int precision : {0, 8, 16}) {
            const auto end =
                precision == 0
                    ? std::to_chars(text, text + sizeof text, value).ptr
                    : std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision).ptr;
            expectSameAsRuntime(std::string(text, end));
        }
        const double between = static_cast<double>(value) * (1.0 + (random.nextBits() >> 8) * 0x1p-48);
        expectSameAsRuntime(std::string(text, std::to_chars(text, text + sizeof text, between).ptr));
    }
    // Texts of random digits, points and exponents.
    for (int i = 0; i < 100000; ++i) {
        std::string number;
        const int length = 1 + static_cast<int>(random.nextBits() % (i % 10 == 0 ? 160 : 20));
        const int point = static_cast<int>(random.nextBits() % (length + 2)) - 1;  // -1: none
        for (int at = 0; at < length; ++at) {
            if (at == point) number += '.';
            number += static_cast<char>('0' + random.nextBits() % 10);
        }
        if (point == length) number += '.';
        if (random.nextBits() % 2) number += "e" + std::to_string(static_cast<int>(random.nextBits() % 110) - 60);
        expectSameAsRuntime(number);
    }
}

TEST(DecimalToFloat, WhatIsNoPlainNumberIsRefusedAndLeavesTheValueAlone)
{
    for (const char* text : {"",   ".",  "..", "e",  "e5",    ".e5",   "1e",  "1e+", "1e-", "1.2.3", "1x",   "x1",
                             " 1", "1 ", "-1", "+1", "1e+-1", "1e1.5", "inf", "nan", "1,5", "0x10",  "1_000"}) {
        float value = kUntouched;
        EXPECT_EQ(decimalToFloat(text, text + std::strlen(text), value), DecimalRead::notANumber) << '"' << text << '"';
        EXPECT_EQ(bitsOf(value), bitsOf(kUntouched)) << text;
    }
}

}  // namespace mistvale::tests
