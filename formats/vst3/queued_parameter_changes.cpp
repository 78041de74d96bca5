/*
 * Merges the host's queues by holding one point of each in a cursor and handing out the one with
 * the smallest offset. The constructor fills the cursors; next() drains them through nextPoint,
 * which refills the cursor it used by readAhead. A program change is replaced by its preset's
 * values, one per call, before the merge goes on.
 */
#include "formats/vst3/queued_parameter_changes.h"

#include "formats/common/host_parameters.h"
#include "formats/vst3/program_list.h"

namespace mistvale::formats {

namespace vst3 {

QueuedParameterChanges::QueuedParameterChanges(IParameterChanges* changes, std::atomic<int>& program) noexcept
    : program(program)
{
    if (!changes) return;
    const int32 queues = changes->getParameterCount();
    bool seen[kHostParameterCount] = {};
    for (int32 q = 0; q < queues && q < kMaxQueuesScanned && live < kHostParameterCount; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const int index = hostParameterRow(queue->getParameterId());
        if (index < 0 || seen[index]) continue;
        // Marked before the first read, so even an empty queue shuts out a later one of the same
        // parameter.
        seen[index] = true;
        Cursor cursor{queue, index, queue->getPointCount(), 0, 0, 0.0};
        if (readAhead(cursor)) cursors[live++] = cursor;
    }
}

bool QueuedParameterChanges::readAhead(Cursor& cursor) noexcept
{
    if (cursor.point >= cursor.points) return false;
    // With 100000 points the reads cover 0 to 65534, then jump to 99999: 65536 in all.
    if (cursor.point >= kMaxPointsPerQueue - 1) cursor.point = cursor.points - 1;
    int32 offset = 0;
    ParamValue value = 0.0;
    if (cursor.queue->getPoint(cursor.point++, &offset, &value) != kResultOk) {
        cursor.point = cursor.points;
        return false;
    }
    cursor.offset = offset;
    cursor.value = value;
    return true;
}

bool QueuedParameterChanges::nextPoint(ParameterChange& change) noexcept
{
    if (live == 0) return false;
    int earliest = 0;
    // The strict < leaves a tie with the cursor listed first. Only points read ahead are compared,
    // so time order rests on ascending offsets within each queue.
    for (int c = 1; c < live; ++c)
        if (cursors[c].offset < cursors[earliest].offset) earliest = c;
    Cursor& cursor = cursors[earliest];
    change = ParameterChange{cursor.offset, cursor.index, cursor.value};
    if (!readAhead(cursor)) {
        // Drop the spent cursor, keeping the others in the host's order.
        for (int c = earliest; c + 1 < live; ++c) cursors[c] = cursors[c + 1];
        --live;
    }
    return true;
}

bool QueuedParameterChanges::next(ParameterChange& change) noexcept
{
    if (!expanding) {
        if (!nextPoint(change)) return false;
        if (change.index != kProgramIndex) return true;
        const int chosen = programOfNormalized(change.value);
        program.store(chosen, std::memory_order_relaxed);
        expanding = lastProgram = factoryProgram(chosen);
        expanded = 0;
        expandingOffset = lastProgramOffset = change.offset;
    }
    // On the first pass this overwrites the program change itself, so the caller gets table
    // indexes 0 to 4 in its place.
    change = ParameterChange{expandingOffset, expanded, expanding->values[static_cast<std::size_t>(expanded)]};
    if (++expanded == kParameterCount) expanding = nullptr;
    return true;
}

}  // namespace vst3

}  // namespace mistvale::formats
