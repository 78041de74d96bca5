// Parameter displays. A float times 10^6 is exact in double (24 + 20 significant bits), so the
// six decimals are cut from the float's exact value, never rounded up into the next digit.
#include "formats/vst2/audio_effect.h"
#include "formats/vst2/bounded_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

int digitCount(std::uint64_t n)
{
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

// Too large for the fixed form: the most precise exponent form that fits.
void formatScientific(double value, char* buffer, std::size_t bufferSize, VstInt32 maxLen)
{
    for (int precision = 6; precision >= 0; --precision) {
        std::snprintf(buffer, bufferSize, "%.*e", precision, value);
        if (std::strlen(buffer) <= static_cast<std::size_t>(maxLen)) return;
    }
}

}  // namespace

void AudioEffect::float2string(float value, char* text, VstInt32 maxLen)
{
    if (!text || maxLen < 0) return;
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
        if (digitCount(whole) + (negativeShown ? 1 : 0) > maxLen) {
            formatScientific(exact, buffer, sizeof buffer, maxLen);
        } else {
            char* out = buffer;
            if (negativeShown) *out++ = '-';
            out = appendDigits(out, whole, 1);
            *out++ = '.';
            appendDigits(out, scaled % 1000000, 6);
        }
    } else {
        formatScientific(exact, buffer, sizeof buffer, maxLen);
    }
    copyBoundedText(text, buffer, static_cast<std::size_t>(maxLen));
}
