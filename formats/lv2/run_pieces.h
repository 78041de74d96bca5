// An LV2 run counts its frames in 32 unsigned bits, the sample loop in 32 signed bits: a long run
// goes to the loop in pieces, which the engine's block-size invariance makes identical to one.
#pragma once

#include <algorithm>
#include <cstdint>

namespace mistvale::formats::lv2 {

// 2^30 frames: half of what the loop can count, so that no start within a piece plus any chunk of
// it (however the loop cuts the piece) reaches the counter's limit.
constexpr std::uint32_t kLongestRunPiece = std::uint32_t{1} << 30;

// Calls piece(offset, frames) for each piece of a run of `frames`, in order: together they cover
// the run exactly, and each holds 1 to kLongestRunPiece frames.
template <typename Piece>
void forEachRunPiece(std::uint32_t frames, Piece&& piece)
{
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t now = std::min(frames - done, kLongestRunPiece);
        piece(done, static_cast<std::int32_t>(now));
        done += now;
    }
}

}  // namespace mistvale::formats::lv2
