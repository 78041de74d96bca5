// The host's parameter changes of one process call, one queue per parameter, merged into the one
// walk in time order that the EffectProcessor takes. Nothing is allocated: one cursor per known
// parameter, on the caller's stack.
#pragma once

#include "formats/common/effect_processor.h"
#include "formats/vst3/vst3_interfaces.h"

namespace vst3 {

class QueuedParameterChanges final : public ParameterChanges {
public:
    // `changes` may be null (no changes). Queues of unknown parameters are skipped; a second queue
    // of a parameter already seen is too.
    explicit QueuedParameterChanges(IParameterChanges* changes) noexcept;

    // The earliest point left over all queues; at equal offsets the queue the host listed first.
    bool next(ParameterChange& change) noexcept override;

private:
    struct Cursor {
        IParamValueQueue* queue;
        int index;     // the processor's index of the parameter
        int32 points;  // in the queue
        int32 point;   // the next one to read
        int32 offset;  // of the point read ahead
        ParamValue value;
    };
    // Reads the cursor's next readable point ahead; false when the queue has none left.
    static bool readAhead(Cursor& cursor) noexcept;

    // A host names each parameter in one queue at most; more queues than this are not looked at.
    static constexpr int32 kMaxQueuesScanned = 1024;

    Cursor cursors[kParameterCount + 1];
    int live = 0;  // cursors with a point read ahead, in the host's order
};

}  // namespace vst3
