// Sixteen circular delay lines of fixed, unequal lengths, arranged as a 4 by 4 square:
//
//        col 1  col 2  col 3  col 4
//   row 1   A      B      C      D
//   row 2   E      F      G      H
//   row 3   I      J      K      L
//   row 4   M      N      O      P
//
// A grid holds only samples. Positions live in a GridCounters set shared by the two grids of one
// traversal, which are always written, advanced and read together. A line of length N is written
// at its position, the position moves on, and the read takes the position written longest ago, so
// each line delays by N - 1 network steps. The lengths are in network steps, not in time: the
// reduced network rate sets the time scale, so no sample rate ever resizes a line.
#pragma once

#include <array>
#include <cstdint>

enum Line : int { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, kLineCount };

constexpr std::array<int, kLineCount> lineLength = {
    1440, 4, 260, 579, 1563, 1153, 190, 4, 10, 102, 35, 639, 720, 1155, 39, 531,
};

namespace detail {
constexpr std::array<int, kLineCount + 1> lineStarts()
{
    std::array<int, kLineCount + 1> starts{};
    for (int line = 0; line < kLineCount; ++line) starts[line + 1] = starts[line] + lineLength[line];
    return starts;
}
}  // namespace detail

// Where each line begins inside the grid's storage; the lines lie in letter order.
constexpr std::array<int, kLineCount + 1> lineStart = detail::lineStarts();

struct DelayGrid {
    double samples[lineStart[kLineCount]];
};

struct GridCounters {
    std::int32_t position[kLineCount];
};

inline void write(DelayGrid& grid, Line line, const GridCounters& counters, double value)
{
    grid.samples[lineStart[line] + counters.position[line]] = value;
}

inline void advance(GridCounters& counters, Line line)
{
    const std::int32_t next = counters.position[line] + 1;
    counters.position[line] = next > lineLength[line] - 1 ? 0 : next;
}

inline double read(const DelayGrid& grid, Line line, const GridCounters& counters)
{
    return grid.samples[lineStart[line] + counters.position[line]];
}
