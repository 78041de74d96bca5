// The LV2 wrapper's split of a run into pieces for the sample loop, at and around the counts
// where 32-bit arithmetic turns: no piece may come near INT32_MAX frames, whatever the run.
#include "formats/lv2/run_pieces.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace mistvale::tests {

using namespace formats::lv2;

namespace {

struct Piece {
    std::uint32_t offset;
    std::int32_t frames;
    bool operator==(const Piece& other) const { return offset == other.offset && frames == other.frames; }
};

std::vector<Piece> piecesOf(std::uint32_t frames)
{
    std::vector<Piece> pieces;
    forEachRunPiece(frames, [&](std::uint32_t offset, std::int32_t n) { pieces.push_back({offset, n}); });
    return pieces;
}

}  // namespace

TEST(Lv2RunPieces, PiecesOfAtMostTwoToTheThirtyFramesCoverTheRunInOrder)
{
    const struct {
        std::uint32_t frames;
        std::vector<Piece> pieces;
    } cases[] = {
        {0u, {}},
        {1u, {{0u, 1}}},
        {1073741823u, {{0u, 1073741823}}},
        {1073741824u, {{0u, 1073741824}}},
        {1073741825u, {{0u, 1073741824}, {1073741824u, 1}}},
        {2147483585u, {{0u, 1073741824}, {1073741824u, 1073741761}}},  // once overflowed the loop in one piece
        {2147483646u, {{0u, 1073741824}, {1073741824u, 1073741822}}},
        {2147483647u, {{0u, 1073741824}, {1073741824u, 1073741823}}},  // INT32_MAX
        {2147483648u, {{0u, 1073741824}, {1073741824u, 1073741824}}},
        {2147483649u, {{0u, 1073741824}, {1073741824u, 1073741824}, {2147483648u, 1}}},
        {4294967294u,
         {{0u, 1073741824}, {1073741824u, 1073741824}, {2147483648u, 1073741824}, {3221225472u, 1073741822}}},
        {4294967295u,
         {{0u, 1073741824}, {1073741824u, 1073741824}, {2147483648u, 1073741824}, {3221225472u, 1073741823}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("a run of " + std::to_string(c.frames) + " frames");
        EXPECT_EQ(piecesOf(c.frames), c.pieces);
    }
}

}  // namespace mistvale::tests
