// A value a user types into a host's generic control for one of the table's parameters.
#pragma once

namespace mistvale::formats {

// The text as parseParameterValue reads it, if the value lies within the parameter's range:
// a host would otherwise pass on a value the control never offers (a Dry/Wet of 1e30), and a
// saved state would bring it back clamped. False, with `value` untouched, for anything else and
// for an index outside the table.
bool parseTypedValue(int index, const char* text, float& value);

}  // namespace mistvale::formats
