// The fast network's cells and cursors by line and position, for tests that seed or inspect
// them: the engine itself only ever moves all sixteen cursors at once and reads and writes
// through them.
#pragma once

#include "dsp/network/delay_grid.h"
#include "dsp/network/reverb_network.h"

#include <cstdint>
#include <cstring>

// A line's current position, counted from its first cell.
constexpr int positionOf(const GridCursors& cursors, int line)
{
    return static_cast<int>(cursors.offset[line] / sizeof(GridCell)) - lineStart[line];
}

// One cursor one position on, back to the line's first cell past its last.
constexpr std::uint32_t advancedOffset(std::uint32_t offset, int line)
{
    const std::uint32_t next = offset + sizeof(GridCell);
    return next > cellOffset(lineStart[line + 1] - 1) ? cellOffset(lineStart[line]) : next;
}

// One cell by its byte offset (as GridCursors hold them), copied out or in.
inline GridCell cellAt(const ReverbNetwork& network, std::uint32_t offset)
{
    GridCell cell;
    std::memcpy(&cell, reinterpret_cast<const char*>(network.storage) + network.shift + offset, sizeof cell);
    return cell;
}

inline void setCell(ReverbNetwork& network, std::uint32_t offset, const GridCell& cell)
{
    std::memcpy(network.cellBase() + offset, &cell, sizeof cell);
}
