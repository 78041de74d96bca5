/*
 * Returns the network to its silent start: cells value-initialised, line offsets at their initial
 * values, feedback zeroed.
 */
#include "network/reverb_network.h"

#include "network/exact_arithmetic.h"

void ReverbNetwork::clear()
{
    for (GridCell& cell : cells) cell = GridCell{};
    for (int line = 0; line < kLineCount; ++line) cursors.offset[line] = initialOffset(line);
    for (int k = 0; k < 4; ++k)
        rowFeedback[k][0] = rowFeedback[k][1] = columnFeedback[k][0] = columnFeedback[k][1] = 0.0;
}
