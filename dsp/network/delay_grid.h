// Sixteen circular delay lines of fixed, unequal lengths, arranged as a 4 by 4 square:
//
//        col 1  col 2  col 3  col 4
//   row 1   A      B      C      D
//   row 2   E      F      G      H
//   row 3   I      J      K      L
//   row 4   M      N      O      P
//
// The network has four such grids, and all four are written, advanced and read at the same
// positions: a line starts at the same position in every grid and moves on once per step over
// the same length, so its positions stay equal for good. One position per line therefore serves
// all four grids, and the grids are stored interleaved: one cell per position holds the value
// of each grid, the row pair and the column pair side by side, so that one 2-lane access serves
// both grids of a traversal.
//
// A line of length N is written at its position, the position moves on, and the read takes the
// position written longest ago, so each line delays by N - 1 network steps. The lengths are in
// network steps, not in time: the reduced network rate sets the time scale, so no sample rate
// ever resizes a line.
#pragma once

#include <array>
#include <cstdint>

namespace mistvale::dsp {

// The line letters, Line::A to Line::P: indices into the per-line tables.
struct Line {
    enum Letter : int { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P };
};
constexpr int kLineCount = 16;

constexpr std::array<int, kLineCount> lineLength = {
    1440, 4, 260, 579, 1563, 1153, 190, 4, 10, 102, 35, 639, 720, 1155, 39, 531,
};

// Where each line begins among the cells; the lines lie in letter order.
constexpr std::array<int, kLineCount + 1> lineStart = [] {
    std::array<int, kLineCount + 1> starts{};
    for (int line = 0; line < kLineCount; ++line) starts[line + 1] = starts[line] + lineLength[line];
    return starts;
}();
constexpr int kCellCount = lineStart[kLineCount];

// One position of one line in all four grids: lane 0 of each pair is the grid fed by the left
// input, lane 1 the grid fed by the right input.
struct GridCell {
    double row[2];     // gridRowL, gridRowR
    double column[2];  // gridColL, gridColR
};

// The current position of every line, as the byte offset of its cell: an address is then one
// addition, with no scaling and no sign extension.
struct GridCursors {
    std::uint32_t offset[kLineCount];
};

constexpr std::uint32_t cellOffset(int cell)
{
    return static_cast<std::uint32_t>(cell) * sizeof(GridCell);
}

// Where a line's cursor starts: position 1.
constexpr std::uint32_t initialOffset(int line)
{
    return cellOffset(lineStart[line] + 1);
}

}  // namespace mistvale::dsp
