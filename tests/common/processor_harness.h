// Drives an EffectProcessor as a format wrapper does: blocks of the host's sizes, each with its
// list of changes at offsets.
#pragma once

#include "formats/common/effect_processor.h"
#include "tests/support/engine_harness.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mistvale::tests {

using namespace dsp;
using namespace formats;

class ChangeList final : public ParameterChanges {
public:
    ChangeList() = default;
    explicit ChangeList(std::vector<ParameterChange> changes) : changes(std::move(changes)) {}
    bool next(ParameterChange& change) override
    {
        if (at == changes.size()) return false;
        change = changes[at++];
        return true;
    }

private:
    std::vector<ParameterChange> changes;
    std::size_t at = 0;
};

// One host call: its length and its changes, offsets relative to its start.
struct HostBlock {
    std::int32_t frames;
    std::vector<ParameterChange> changes;
};

inline std::unique_ptr<EffectProcessor> preparedProcessor(float rate, std::int32_t maxFrames)
{
    auto processor = std::make_unique<EffectProcessor>();
    processor->prepare(rate, maxFrames);
    return processor;
}

// Runs `in` through the processor in the given blocks (which must cover it exactly), in separate
// buffers or in place.
template <typename Sample>
Stereo<Sample> runBlocks(EffectProcessor& processor, const Stereo<Sample>& in, const std::vector<HostBlock>& blocks,
                         bool inPlace = false)
{
    Stereo<Sample> out = inPlace ? in : Stereo<Sample>(in.frames());
    std::size_t at = 0;
    for (const HostBlock& block : blocks) {
        ChangeList changes(block.changes);
        const Sample* inputs[] = {in.left.data() + at, in.right.data() + at};
        Sample* outputs[] = {out.left.data() + at, out.right.data() + at};
        if (inPlace) inputs[0] = outputs[0], inputs[1] = outputs[1];
        processor.process<Sample>(inputs, outputs, block.frames, &changes);
        at += static_cast<std::size_t>(std::max(block.frames, 0));
    }
    return out;
}

// Changes at absolute frames, cut into blocks of the given sizes (cycled) over `frames` frames.
struct TimedChange {
    std::int64_t frame;
    int index;
    double value;
};

inline std::vector<HostBlock> splitInto(std::size_t frames, const std::vector<int>& sizes,
                                        const std::vector<TimedChange>& changes)
{
    std::vector<HostBlock> blocks;
    std::size_t at = 0, next = 0, change = 0;
    while (at < frames) {
        const auto length = std::min<std::size_t>(static_cast<std::size_t>(sizes[next++ % sizes.size()]), frames - at);
        HostBlock block{static_cast<std::int32_t>(length), {}};
        for (; change < changes.size() && changes[change].frame < static_cast<std::int64_t>(at + length); ++change)
            block.changes.push_back({static_cast<std::int32_t>(changes[change].frame - static_cast<std::int64_t>(at)),
                                     changes[change].index, changes[change].value});
        blocks.push_back(std::move(block));
        at += length;
    }
    return blocks;
}

}  // namespace mistvale::tests
