// A decimal number read into the float nearest it, exactly: ties go to the even float, however
// many digits the text has, and whatever the C locale says a decimal point is. Written here
// rather than taken from the C++ runtime, whose float reader only came with GCC 11's: the
// plug-in files must load with the runtime of every distribution since GCC 5.
#pragma once

namespace mistvale::formats {

enum class DecimalRead {
    ok,          // `value` holds the nearest float (0 for a number that is zero)
    outOfRange,  // the number rounds to infinity, or a non-zero number rounds to zero
    notANumber,  // the text is not exactly the grammar below
};

// [begin, end) must be a number and nothing else: digits with at most one point among or around
// them (at least one digit in all), then optionally 'e' or 'E', an optional sign and digits. No
// sign in front, no blanks. `value` is left alone unless the result is ok.
DecimalRead decimalToFloat(const char* begin, const char* end, float& value);

}  // namespace mistvale::formats
