// The cells as the AVX path keeps them. Each traversal's two grids have a region of their own,
// the row pair's first, and within it every line lies position after position, one lane pair (the
// traversal's two grids) per 16-byte slot: two consecutive positions of a line are one 32-byte
// access. Two guard slots after each line mirror its positions 0 and 1, so that no access of two
// consecutive steps wraps:
//
//   slot       0     1     2   ...  N-1    N     N+1
//   position  (0)    1     2   ...  N-1    0     1
//
// Two steps at write position p write positions p and p + 1 (slots p and p + 1) and read p + 1
// and p + 2 (slots p + 1 and p + 2), within the line's N + 2 slots for every p up to N - 1. A read
// starts at slot 1 at the earliest, so slot 0 is never read: position 0 lives in slot N, and a
// write that lands in slot 0 goes where nobody looks. Position 1 lives in slots 1 and N + 1: every
// write at position 0 or 1 is made again at the mirror slot (p + N for p = 0 and 1). For p = 1 the
// second half of a two-step write at the mirror falls on the next line's slot 0, which nobody
// reads either (after the last line, on a spare slot).
#pragma once

#include "dsp/network/delay_grid.h"

#include <array>
#include <cstdint>

namespace mistvale::dsp {

namespace guarded {

constexpr std::uint32_t kSlotBytes = 16;
constexpr int kGuardSlots = 2;

// The first slot of each line within a region; the lines lie in letter order.
constexpr std::array<int, kLineCount + 1> lineStart = [] {
    std::array<int, kLineCount + 1> starts{};
    for (int line = 0; line < kLineCount; ++line) starts[line + 1] = starts[line] + lineLength[line] + kGuardSlots;
    return starts;
}();

// A region: the lines and the spare slot, rounded up to an even count so that the column region
// starts on a 32-byte boundary too.
constexpr int kRegionSlots = (lineStart[kLineCount] + 1 + 1) / 2 * 2;
constexpr std::uint32_t kColumnRegion = kRegionSlots * kSlotBytes;  // where the column pair's region starts
constexpr std::uint32_t kBytes = 2 * kColumnRegion;

constexpr std::uint32_t slotOffset(int line, int slot)
{
    return static_cast<std::uint32_t>(lineStart[line] + slot) * kSlotBytes;
}

// Where a write at `position` is made a second time: its mirror for positions 0 and 1, and the
// slot itself (the same write again) for the others.
constexpr std::uint32_t mirrorOffset(int line, int position)
{
    return slotOffset(line, position < kGuardSlots ? position + lineLength[line] : position);
}

}  // namespace guarded

}  // namespace mistvale::dsp
