// Where a chunk of a block ends. A host may hand over any frame count up to the largest 32-bit
// value, so no bound is formed past the block's end: start + chunkFrames would overflow for a
// count within a chunk of INT32_MAX and send the loop far before its buffers.
#pragma once

#include <algorithm>
#include <cstdint>

namespace mistvale::dsp {

// The end of the chunk that begins at `start` (0 <= start < frames): `chunkFrames` on, or the
// block's end if that comes first.
constexpr std::int32_t chunkEnd(std::int32_t start, std::int32_t frames, std::int32_t chunkFrames)
{
    return start + std::min(chunkFrames, frames - start);
}

}  // namespace mistvale::dsp
