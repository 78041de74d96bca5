// A double a host hands in (a sample rate, a normalized or plain value), as the float the VST 2.4
// interface carries it in: rounded to nearest, as IEEE 754 converts. C++ leaves a finite value
// beyond the float range undefined; those become what IEEE 754 gives them (the infinity past the
// halfway point to 2^128, the largest float before it).
#pragma once

#include <limits>

namespace mistvale::formats {

inline float narrowToFloat(double value)
{
    constexpr double kLargest = std::numeric_limits<float>::max();
    constexpr double kOverflow = kLargest + 0x1p103;  // half a float step above the largest float
    if (value >= kOverflow) return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
    if (value > kLargest) return std::numeric_limits<float>::max();
    if (value < -kLargest) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);  // in range, or an infinity or a NaN, which convert as they are
}

}  // namespace mistvale::formats
