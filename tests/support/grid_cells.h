// The fast network's cells and cursors by line and position, for tests that seed or inspect
// them: the engine itself only ever moves all sixteen cursors at once and reads and writes
// through them. positionOf, advancedOffset, cellAt and setCell know the interleaved layout of the
// SSE2 path only; linePosition and lineValues read either path's.
#pragma once

#include "dsp/network/delay_grid.h"
#include "dsp/network/reverb_network.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace mistvale::tests {

using namespace dsp;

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

// The four grids' values at one position of one line.
struct LineValues {
    double rowL, rowR, colL, colR;
    // Bit for bit: a NaN equals itself, -0 does not equal 0.
    bool operator==(const LineValues& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
    bool operator!=(const LineValues& o) const { return !(*this == o); }
};

inline int linePosition(const ReverbNetwork& n, int line)
{
    if (n.layout == CellLayout::guarded)
        return static_cast<int>(n.cursors.offset[line] / guarded::kSlotBytes) - guarded::lineStart[line];
    return static_cast<int>(n.cursors.offset[line] / sizeof(GridCell)) - lineStart[line];
}

namespace grid_cells_detail {
inline LineValues guardedSlot(const ReverbNetwork& n, int line, int slot)
{
    double row[2], column[2];
    const std::uint32_t at = guarded::slotOffset(line, slot);
    std::memcpy(row, n.cellBase() + at, sizeof row);
    std::memcpy(column, n.cellBase() + guarded::kColumnRegion + at, sizeof column);
    return {row[0], row[1], column[0], column[1]};
}
}  // namespace grid_cells_detail

// The values a read of `position` gives. In the guarded layout position 0 is read from its guard
// slot and position 1 from either of its two slots: empty if those disagree.
inline std::optional<LineValues> lineValues(const ReverbNetwork& n, int line, int position)
{
    if (n.layout == CellLayout::guarded) {
        const int length = lineLength[line];
        const LineValues value = grid_cells_detail::guardedSlot(n, line, position == 0 ? length : position);
        if (position == 1 && grid_cells_detail::guardedSlot(n, line, length + 1) != value) return std::nullopt;
        return value;
    }
    const GridCell cell = cellAt(n, cellOffset(lineStart[line] + position));
    return LineValues{cell.row[0], cell.row[1], cell.column[0], cell.column[1]};
}

}  // namespace mistvale::tests
