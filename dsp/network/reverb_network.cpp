/*
 * Silences the network and sets the shift, layout and cursors that stepping relies on, then
 * re-aligns the cells when the record has moved.
 */
#include "dsp/network/reverb_network.h"

#include "dsp/network/exact_arithmetic.h"

#include <algorithm>
#include <iterator>

namespace mistvale::dsp {

void ReverbNetwork::clear(CellLayout cellLayout)
{
    std::fill(std::begin(storage), std::end(storage), 0.0);
    shift = alignedShift();
    // Any value other than guarded becomes interleaved, so layout always ends up valid.
    layout = cellLayout == CellLayout::guarded ? CellLayout::guarded : CellLayout::interleaved;
    for (int line = 0; line < kLineCount; ++line) {
        if (layout == CellLayout::guarded) {
            cursors.offset[line] = guarded::slotOffset(line, 1);
            mirrors.offset[line] = guarded::mirrorOffset(line, 1);
        } else {
            cursors.offset[line] = initialOffset(line);
            mirrors.offset[line] = initialOffset(line);
        }
    }
    for (int k = 0; k < 4; ++k)
        rowFeedback[k][0] = rowFeedback[k][1] = columnFeedback[k][0] = columnFeedback[k][1] = 0.0;
}

void ReverbNetwork::moveCells()
{
    // For example, storage at 8 past a 32-byte boundary gives a shift of 24.
    const std::uint32_t wanted = alignedShift();
    char* bytes = reinterpret_cast<char*>(storage);
    // A shift out of its range (a record never cleared) is taken as none, so the move stays inside.
    const std::uint32_t from = shift < sizeof(GridCell) ? shift : 0;
    // The ranges overlap, being at most 31 bytes apart, hence memmove; kCellBytes covers either
    // layout.
    std::memmove(bytes + wanted, bytes + from, kCellBytes);
    shift = wanted;
}

}  // namespace mistvale::dsp
