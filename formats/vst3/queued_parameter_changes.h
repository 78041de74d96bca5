// The host's parameter changes of one process call, one queue per parameter, merged into the one
// walk in time order that the EffectProcessor takes. A program change goes on as the five values
// of its factory preset at its offset. Nothing is allocated: one cursor per known parameter, on
// the caller's stack. What one call reads is bounded, whatever the host's lists claim.
#pragma once

#include "formats/common/effect_processor.h"
#include "formats/common/factory_programs.h"
#include "formats/common/host_parameters.h"
#include "formats/vst3/vst3_interfaces.h"

#include <atomic>

namespace mistvale::formats {

namespace vst3 {

class QueuedParameterChanges final : public ParameterChanges {
public:
    // `changes` may be null (no changes). Queues of unknown parameters are skipped; a second queue
    // of a parameter already seen is too. Each program change that goes on is stored in `program`.
    QueuedParameterChanges(IParameterChanges* changes, std::atomic<int>& program) noexcept;

    // The earliest point left over all queues; at equal offsets the queue the host listed first.
    bool next(ParameterChange& change) noexcept override;

    // The preset the last program change that went on loaded, and its offset; null if none did.
    const FactoryPreset* loadedProgram() const noexcept { return lastProgram; }
    int32 loadedProgramOffset() const noexcept { return lastProgramOffset; }

    // A host names each parameter in one queue at most; more queues than this are not looked at.
    static constexpr int32 kMaxQueuesScanned = 1024;
    // Points read from one queue at most: the first kMaxPointsPerQueue - 1, then the queue's last
    // (its latest offset), so that the value the host ends the block on still holds.
    static constexpr int32 kMaxPointsPerQueue = 65536;

private:
    struct Cursor {
        IParamValueQueue* queue;
        int index;     // the processor's index of the parameter, or kProgramIndex
        int32 points;  // the queue claims
        int32 point;   // the next one to read
        int32 offset;  // of the point read ahead
        ParamValue value;
    };
    // Reads the cursor's next point ahead; false when the queue has none left or the host fails
    // to give it (the queue ends there).
    static bool readAhead(Cursor& cursor) noexcept;
    bool nextPoint(ParameterChange& change) noexcept;

    Cursor cursors[kHostParameterCount];
    int live = 0;  // cursors with a point read ahead, in the host's order
    std::atomic<int>& program;
    const FactoryPreset* expanding = nullptr;  // the preset whose values are going on
    int expanded = 0;                          // of its values, gone on so far
    int32 expandingOffset = 0;
    const FactoryPreset* lastProgram = nullptr;
    int32 lastProgramOffset = 0;
};

}  // namespace vst3

}  // namespace mistvale::formats
