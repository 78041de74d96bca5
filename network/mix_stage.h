// The four-way mixing stage: each value minus the sum of the other three, the matrix 2I - J.
// It is twice a Householder reflection, so it spreads every input over all four outputs and
// doubles the level exactly; the feedback gain outside the grid takes the level back down.
// The other three are summed as (first + second) + third in stage order: the grouping fixes the
// rounding.
#pragma once

#include <array>

using Quad = std::array<double, 4>;

inline Quad mixStage(const Quad& v)
{
    const double a = v[0], b = v[1], c = v[2], d = v[3];
    return {a - ((b + c) + d), b - ((a + c) + d), c - ((a + b) + d), d - ((a + b) + c)};
}

// The sum of a grid's last stage as read, before mixing.
inline double stageSum(const Quad& v)
{
    return ((v[0] + v[1]) + v[2]) + v[3];
}
