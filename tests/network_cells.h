// The network's lines as the tests read them, in whichever layout its path keeps the cells: the
// position each line's next step writes at, and the four grids' values at any position.
#pragma once

#include "dsp/network/reverb_network.h"

#include <cstdint>
#include <cstring>
#include <optional>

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

namespace detail {
inline LineValues guardedSlot(const ReverbNetwork& n, int line, int slot)
{
    double row[2], column[2];
    const std::uint32_t at = guarded::slotOffset(line, slot);
    std::memcpy(row, n.cellBase() + at, sizeof row);
    std::memcpy(column, n.cellBase() + guarded::kColumnRegion + at, sizeof column);
    return {row[0], row[1], column[0], column[1]};
}
}  // namespace detail

// The values a read of `position` gives. In the guarded layout position 0 is read from its guard
// slot and position 1 from either of its two slots: empty if those disagree.
inline std::optional<LineValues> lineValues(const ReverbNetwork& n, int line, int position)
{
    if (n.layout == CellLayout::guarded) {
        const int length = lineLength[line];
        const LineValues value = detail::guardedSlot(n, line, position == 0 ? length : position);
        if (position == 1 && detail::guardedSlot(n, line, length + 1) != value) return std::nullopt;
        return value;
    }
    const GridCell cell = n.cellAt(cellOffset(lineStart[line] + position));
    return LineValues{cell.row[0], cell.row[1], cell.column[0], cell.column[1]};
}
