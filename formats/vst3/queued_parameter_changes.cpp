/*
 * Turns the host's separate queues into a single stream ordered by sample offset. The constructor
 * gives each usable queue a cursor holding one point read ahead; next() hands out the smallest and
 * refills that cursor through readAhead(). The queues are borrowed, so they must outlive this
 * object.
 */
#include "formats/vst3/queued_parameter_changes.h"

#include "formats/vst3/parameter_ids.h"

namespace vst3 {

QueuedParameterChanges::QueuedParameterChanges(IParameterChanges* changes) noexcept
{
    if (!changes) return;
    const int32 queues = changes->getParameterCount();
    bool seen[kParameterCount + 1] = {};
    for (int32 q = 0; q < queues && q < kMaxQueuesScanned && live < kParameterCount + 1; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const int index = processorIndexOf(queue->getParameterId());
        if (index < 0 || seen[index]) continue;
        seen[index] = true;
        Cursor cursor{queue, index, queue->getPointCount(), 0, 0, 0.0};
        if (readAhead(cursor)) cursors[live++] = cursor;
    }
}

bool QueuedParameterChanges::readAhead(Cursor& cursor) noexcept
{
    while (cursor.point < cursor.points) {
        int32 offset = 0;
        ParamValue value = 0.0;
        // The position advances even when the read fails, so a bad point is skipped and the loop
        // ends.
        const tresult read = cursor.queue->getPoint(cursor.point++, &offset, &value);
        if (read == kResultOk) {
            cursor.offset = offset;
            cursor.value = value;
            return true;
        }
    }
    return false;
}

bool QueuedParameterChanges::next(ParameterChange& change) noexcept
{
    if (live == 0) return false;
    int earliest = 0;
    // The strict comparison keeps the first of equals: offsets 64, 0, 0 pick cursor 1.
    for (int c = 1; c < live; ++c)
        if (cursors[c].offset < cursors[earliest].offset) earliest = c;
    Cursor& cursor = cursors[earliest];
    // Copied out first, because readAhead() overwrites the cursor.
    change = ParameterChange{cursor.offset, cursor.index, cursor.value};
    if (!readAhead(cursor)) {
        // Drop the spent cursor, keeping the others in the host's order.
        for (int c = earliest; c + 1 < live; ++c) cursors[c] = cursors[c + 1];
        --live;
    }
    return true;
}

}  // namespace vst3
