/*
 * Converts between a row's plain value and the text shown or typed for it. Both directions check
 * the row first, then switch on its control: table values go through the shared formatter and
 * parser, the bypass through two fixed words or a number, programs through the factory table.
 */
#include "formats/common/host_parameters.h"

#include "formats/common/narrow_to_float.h"
#include "formats/common/parameter_text.h"

#include <cmath>
#include <cstring>

namespace mistvale::formats {

namespace {

constexpr std::size_t kDisplayLimit = 8;  // the VST 2.4 display's characters
constexpr const char* kBypassOnText = "On";
constexpr const char* kBypassOffText = "Off";

void copyCut(char* text, std::size_t size, const char* from)
{
    std::size_t i = 0;
    // Stops one short of `size` to leave room for the zero: a size of 4 cuts "0.500000" to "0.5".
    // A size of 0 must be turned away by the caller.
    for (; i + 1 < size && from[i] != '\0'; ++i) text[i] = from[i];
    text[i] = '\0';
}

}  // namespace

int programOfPlainValue(double plain)
{
    // Negated so that a NaN, which fails the comparison, also gives 0.
    if (!(plain >= 0.5)) return 0;
    // Comes before the cast below, because converting a double outside int's range is undefined.
    if (plain >= kFactoryProgramCount - 1) return kFactoryProgramCount - 1;
    return static_cast<int>(std::round(plain));
}

bool writeHostParameterText(int row, double plain, char* text, std::size_t size)
{
    if (row < 0 || row >= kHostParameterCount || !text || size == 0) return false;
    switch (kHostParameters[static_cast<std::size_t>(row)].control) {
    case HostControl::value: {
        char display[kDisplayLimit + 1];
        formatParameterValue(narrowToFloat(plain), display, kDisplayLimit);
        copyCut(text, size, display);
        break;
    }
    case HostControl::bypass: copyCut(text, size, plain >= 0.5 ? kBypassOnText : kBypassOffText); break;
    // programOfPlainValue stays within the list, so factoryProgram cannot return null here.
    case HostControl::program: copyCut(text, size, factoryProgram(programOfPlainValue(plain))->name); break;
    }
    return true;
}

bool readHostParameterText(int row, const char* text, double& plain)
{
    if (row < 0 || row >= kHostParameterCount || !text) return false;
    switch (kHostParameters[static_cast<std::size_t>(row)].control) {
    case HostControl::value: {
        // Within the range only: a host would otherwise pass on a value the control never offers
        // (a Dry/Wet of 1e30), and a saved state would bring it back clamped.
        const Parameter& p = kParameters[row];
        float value;
        // A NaN fails the negated range test too, and `plain` is written only after it.
        if (!parseParameterValue(text, value) || !(value >= p.minimum && value <= p.maximum)) return false;
        plain = value;
        return true;
    }
    case HostControl::bypass: {
        // The match is exact: "on" in lower case goes on to the number parser.
        if (std::strcmp(text, kBypassOnText) == 0 || std::strcmp(text, kBypassOffText) == 0) {
            plain = std::strcmp(text, kBypassOnText) == 0 ? 1.0 : 0.0;
            return true;
        }
        // A number within the switch's range, 0 to 1, is one of its two ends.
        float number;
        if (!parseParameterValue(text, number) || !(number >= 0.0f && number <= 1.0f)) return false;
        plain = number >= 0.5f ? 1.0 : 0.0;
        return true;
    }
    case HostControl::program: {
        const int chosen = factoryProgramIndex(text);
        if (chosen < 0) return false;
        plain = chosen;
        return true;
    }
    }
    return false;
}

}  // namespace mistvale::formats
