// Parameter values written by name: the defaults, with the few values a preset or a test chooses,
// each under its parameter's id, so that no reader has to count positions to follow them.
#pragma once

#include "dsp/parameters.h"

#include <initializer_list>

namespace mistvale {

struct ChosenValue {
    ParameterId id;
    float value;
};

// The table's defaults with each chosen value in its place (a later one for the same id wins).
constexpr ParameterValues withValues(std::initializer_list<ChosenValue> chosen)
{
    ParameterValues values = kDefaultParameterValues;
    for (const ChosenValue& c : chosen) values[c.id] = c.value;
    return values;
}

static_assert(withValues({{ParameterId::wider, 0.25f}})[ParameterId::wider] == 0.25f &&
                  withValues({{ParameterId::wider, 0.25f}})[ParameterId::replace] == kDefaultParameterValues[0],
              "a chosen value lands under its id, and only there");

}  // namespace mistvale
