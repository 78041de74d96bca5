// Parameter displays. A float times 10^6 is exact in double (24 + 20 significant bits), so the
// six decimals are cut from the float's exact value, never rounded up into the next digit. The
// way back reads the number exactly into the nearest float, whatever the C locale (a host may have
// set one whose decimal separator is a comma), then moves to the neighbouring float where the
// nearest one shows other decimals than the text.
#include "formats/common/parameter_text.h"

#include "formats/common/decimal_to_float.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace mistvale::formats {

namespace {

constexpr double kDecimalScale = 1e6;
constexpr double kLargestFixed = 1e12;  // keeps the scaled value well inside 64 bits

// Appends the decimal digits of `n`, at least `minDigits` of them.
char* appendDigits(char* out, std::uint64_t n, int minDigits)
{
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0 || count < minDigits);
    while (count > 0) *out++ = reversed[--count];
    return out;
}

std::size_t digitCount(std::uint64_t n)
{
    std::size_t count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

// Too large for the fixed form: the most precise exponent form that fits.
void formatScientific(double value, char* buffer, std::size_t bufferSize, std::size_t limit)
{
    for (int precision = 6; precision >= 0; --precision) {
        std::snprintf(buffer, bufferSize, "%.*e", precision, value);
        if (std::strlen(buffer) <= limit) return;
    }
}

// At most `limit` characters, then zeros up to and including position `limit`.
void copyBounded(char* destination, const char* source, std::size_t limit)
{
    std::size_t i = 0;
    for (; i < limit && source[i] != '\0'; ++i) destination[i] = source[i];
    for (; i <= limit; ++i) destination[i] = '\0';
}

// The display step of a magnitude: its value times 10^6, cut. Exact below kLargestFixed.
std::uint64_t displayStep(float magnitude)
{
    return static_cast<std::uint64_t>(std::floor(static_cast<double>(magnitude) * kDecimalScale));
}

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A number as the text spells it: digits with an optional point, then an optional exponent.
struct DecimalText {
    const char* begin;         // the first digit or the point
    const char* end;           // past the last character of the number
    const char* mantissaEnd;   // past the digits and the point
    std::int64_t wholeDigits;  // digits before the point
    std::int64_t exponent;     // held to +/-100000, which no float needs
};

// The grammar of a plain decimal number, from `p`; false for anything else.
bool scanDecimal(const char* p, DecimalText& number)
{
    number.begin = p;
    number.wholeDigits = 0;
    bool anyDigit = false;
    for (; isDigit(*p); ++p, anyDigit = true) ++number.wholeDigits;
    if (*p == '.')
        for (++p; isDigit(*p); ++p) anyDigit = true;
    if (!anyDigit) return false;
    number.mantissaEnd = p;
    number.exponent = 0;
    if (*p == 'e' || *p == 'E') {
        ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        if (!isDigit(*p)) return false;
        for (; isDigit(*p); ++p)
            if (number.exponent < 100000) number.exponent = number.exponent * 10 + (*p - '0');
        if (negative) number.exponent = -number.exponent;
    }
    number.end = p;
    return true;
}

// The number's display step, or false when it is too large to have one (no float there is
// closer together than a display step, so none needs moving).
bool displayStepOf(const DecimalText& number, std::uint64_t& step)
{
    std::int64_t power = number.wholeDigits - 1 + number.exponent;  // of the first digit
    step = 0;
    for (const char* p = number.begin; p != number.mantissaEnd && power >= -6; ++p) {
        if (*p == '.') continue;
        const int digit = *p - '0';
        if (power > 11) {
            if (digit != 0) return false;
        } else {
            std::uint64_t weight = static_cast<std::uint64_t>(digit);
            for (std::int64_t k = -6; k < power; ++k) weight *= 10;
            step += weight;
        }
        --power;
    }
    return true;
}

}  // namespace

void formatParameterValue(float value, char* text, std::size_t limit)
{
    if (!text) return;
    char buffer[64] = {};
    const double exact = value;
    const double magnitude = std::fabs(exact);
    const bool negative = exact < 0.0;

    if (std::isnan(exact)) {
        std::strcpy(buffer, "nan");
    } else if (std::isinf(exact)) {
        std::strcpy(buffer, negative ? "-inf" : "inf");
    } else if (magnitude < kLargestFixed) {
        const auto scaled = static_cast<std::uint64_t>(std::floor(magnitude * kDecimalScale));
        const std::uint64_t whole = scaled / 1000000;
        const bool negativeShown = negative && scaled != 0;
        if (digitCount(whole) + (negativeShown ? 1 : 0) > limit) {
            formatScientific(exact, buffer, sizeof buffer, limit);
        } else {
            char* out = buffer;
            if (negativeShown) *out++ = '-';
            out = appendDigits(out, whole, 1);
            *out++ = '.';
            appendDigits(out, scaled % 1000000, 6);
        }
    } else {
        formatScientific(exact, buffer, sizeof buffer, limit);
    }
    copyBounded(text, buffer, limit);
}

bool parseParameterValue(const char* text, float& value)
{
    if (!text) return false;
    const char* p = text;
    while (isBlank(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    DecimalText number;
    if (!scanDecimal(p, number)) return false;
    for (p = number.end; isBlank(*p); ++p) {
    }
    if (*p != '\0') return false;

    // The magnitude, rounded to nearest; out of range (overflow, or underflow to zero) refused.
    float magnitude;
    if (decimalToFloat(number.begin, number.end, magnitude) != DecimalRead::ok) return false;

    std::uint64_t wanted;
    if (magnitude < kLargestFixed && displayStepOf(number, wanted)) {
        const std::uint64_t step = displayStep(magnitude);
        if (step != wanted) {
            const float neighbour = std::nextafter(magnitude, step < wanted ? HUGE_VALF : 0.0f);
            if (displayStep(neighbour) == wanted) magnitude = neighbour;
        }
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace mistvale::formats
