// The four-way mixing stage: each value minus the sum of the other three, the matrix 2I - J.
// It is twice a Householder reflection, so it spreads every input over all four outputs and
// doubles the level exactly; the feedback gain outside the grid takes the level back down.
// The other three are summed as (first + second) + third in stage order: the grouping fixes the
// rounding. Written once for any value type with + and -: a double, or a pair of grids in lanes.
#pragma once

#include <array>

namespace mistvale::dsp {

// The four values of one stage, one per line.
template <typename Value>
using StageValues = std::array<Value, 4>;

template <typename Value>
inline StageValues<Value> mixStage(const StageValues<Value>& v)
{
    const Value a = v[0], b = v[1], c = v[2], d = v[3];
    const Value ab = a + b;
    return {a - ((b + c) + d), b - ((a + c) + d), c - (ab + d), d - (ab + c)};
}

// The sum of a grid's last stage as read, before mixing.
template <typename Value>
inline Value stageSum(const StageValues<Value>& v)
{
    return ((v[0] + v[1]) + v[2]) + v[3];
}

}  // namespace mistvale::dsp
