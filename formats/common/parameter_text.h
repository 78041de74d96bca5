// A parameter value as text and back: the display every format shows, and what a host hands back
// when a user types a value into its generic control.
#pragma once

#include <cstddef>

namespace mistvale::formats {

// The display text of a parameter value, exactly as the VST 2.4 plug-in's getParameterDisplay
// gives it (with the limit 8: "0.500000", six decimals cut from the float's exact value, not
// rounded; "-0.50000", "12.75000", an exponent form, "nan" or "-inf" for values outside [0, 1]).
// At most `limit` characters, then zeros up to and including text[limit]: `text` holds
// limit + 1 bytes. A null `text` is left alone.
void formatParameterValue(float value, char* text, std::size_t limit);

// Text back to value: a plain decimal number ("0.25", " 1", "-.5", "2.5e-1"), with blanks or
// tabs around it allowed, and so every text formatParameterValue writes for a finite value.
// The result is the float nearest the number among those whose display shows the same six
// decimals, so that a display read back shows that display again (the cut digits give back a
// value within one display step) and a typed "0.7" shows "0.700000". False, with `value`
// untouched, for anything else: an empty text, a comma ("0,5"), trailing junk, "nan" or "inf",
// and a number beyond the float range (too large, or so small that it would round to zero).
bool parseParameterValue(const char* text, float& value);

}  // namespace mistvale::formats
