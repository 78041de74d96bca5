// The reverb network: four delay grids, two traversed by rows and two by columns.
//
//   left  -> gridRowL -> (same step) -> gridColR <- right      cross-coupled pair: each of its
//            ^---------- (next step) ----------'                 outputs carries both inputs
//   left  -> gridColL -> itself                                 self-closed: left only
//   right -> gridRowR -> itself                                 self-closed: right only
//
// Each grid's last stage is mixed into its feedback vector, which re-enters a grid input scaled
// by the feedback gain (1/32 to 1/16). Four stages raise the level by 16, so at 1/16 the tail
// circulates without decay and at lower gains it dies away.
//
// The two grids of a traversal run in the two lanes of one vector (row pair: gridRowL, gridRowR;
// column pair: gridColL, gridColR), so every write, read and mix serves both grids at once. The
// SSE2 step is inline: it runs inside the sample loop with its constants folded in. The AVX path
// runs two steps at once in its own units (paired_steps.h), on cells laid out for it.
#pragma once

#include "dsp/network/delay_grid.h"
#include "dsp/network/guarded_layout.h"
#include "dsp/network/mix_stage.h"
#include "dsp/simd/lanes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mistvale::dsp {

// How the cells lie: interleaved (delay_grid.h), one 32-byte cell per position holding all four
// grids, for the SSE2 path; guarded (guarded_layout.h) for the AVX path, which takes two steps
// per access and would wrap half of them in the interleaved form.
enum class CellLayout : std::uint32_t { interleaved, guarded };

// The cells start at a 32-byte boundary, so that no access straddles a cache line more than it
// must, wherever the record lies (its host allocates it with no more than 8-byte alignment, 16 at
// best): `shift` says where within `storage` they start. A copy of the record that lands on
// another boundary finds its cells moved into place by settle(), so the record stays a plain,
// copyable value.
struct ReverbNetwork {
    static constexpr std::size_t kCellBytes = std::max<std::size_t>(kCellCount * sizeof(GridCell), guarded::kBytes);
    double storage[(kCellBytes + sizeof(GridCell)) / sizeof(double)];
    std::uint32_t shift;  // bytes, 0 to 24
    CellLayout layout;
    GridCursors cursors;          // where the next step writes each line
    GridCursors mirrors;          // guarded layout: where it writes the same value again
    double rowFeedback[4][2];     // lanes: rowFeedbackL, rowFeedbackR
    double columnFeedback[4][2];  // lanes: colFeedbackL, colFeedbackR

    // Silent lines and feedback, every position at 1, the cells in the given layout.
    void clear(CellLayout cellLayout = CellLayout::interleaved);

    // The cells to a 32-byte boundary if the record has moved since they were placed.
    void settle()
    {
        if (alignedShift() != shift) moveCells();
    }

    char* cellBase() { return reinterpret_cast<char*>(storage) + shift; }
    const char* cellBase() const { return reinterpret_cast<const char*>(storage) + shift; }

private:
    std::uint32_t alignedShift() const
    {
        const auto address = reinterpret_cast<std::uintptr_t>(storage);
        return static_cast<std::uint32_t>((0u - address) & (sizeof(GridCell) - 1));
    }
    void moveCells();
};

// Each grid's last-stage sum over 8, in lanes: row (rowOutL, rowOutR), column (colOutL, colOutR).
struct NetworkOutputs {
    simd::Pair row;
    simd::Pair column;
};

namespace network_detail {

using StageLines = std::array<Line::Letter, 4>;
using Traversal = std::array<StageLines, 4>;

// Row 1 takes the input and each row feeds the next; the k-th value goes to column k.
constexpr Traversal rowTraversal = {{{Line::A, Line::B, Line::C, Line::D},
                                     {Line::E, Line::F, Line::G, Line::H},
                                     {Line::I, Line::J, Line::K, Line::L},
                                     {Line::M, Line::N, Line::O, Line::P}}};
// Column 4 takes the input and each column feeds the one to its left; the k-th value goes to row k.
constexpr Traversal columnTraversal = {{{Line::D, Line::H, Line::L, Line::P},
                                        {Line::C, Line::G, Line::K, Line::O},
                                        {Line::B, Line::F, Line::J, Line::N},
                                        {Line::A, Line::E, Line::I, Line::M}}};

// All sixteen cursors one position on, four lines per integer vector, branch-free. `before`
// receives the positions the step writes at, the cursors keep those it reads at.
inline void advanceCursors(GridCursors& cursors, std::uint32_t (&before)[kLineCount])
{
    auto offsets = [](int a, int b, int c, int d) {
        return _mm_setr_epi32(static_cast<int>(cellOffset(a)), static_cast<int>(cellOffset(b)),
                              static_cast<int>(cellOffset(c)), static_cast<int>(cellOffset(d)));
    };
#pragma GCC unroll 4
    for (int q = 0; q < kLineCount; q += 4) {
        const __m128i last =
            offsets(lineStart[q + 1] - 1, lineStart[q + 2] - 1, lineStart[q + 3] - 1, lineStart[q + 4] - 1);
        const __m128i lengths = offsets(lineLength[q], lineLength[q + 1], lineLength[q + 2], lineLength[q + 3]);
        auto* slot = reinterpret_cast<__m128i*>(cursors.offset + q);
        const __m128i now = _mm_loadu_si128(slot);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(before + q), now);
        const __m128i next = _mm_add_epi32(now, _mm_set1_epi32(sizeof(GridCell)));
        // Past its last cell a cursor goes back by the line's length, to its first.
        const __m128i wrapped = _mm_cmpgt_epi32(next, last);
        _mm_storeu_si128(slot, _mm_sub_epi32(next, _mm_and_si128(wrapped, lengths)));
    }
}

inline double* pairAt(char* cells, std::uint32_t offset)
{
    return reinterpret_cast<double*>(cells + offset);
}

// Both grids of a traversal in one lane pair, `pairOffset` bytes into each cell: each stage
// writes its four lines at the old positions, then reads them at the new ones (every line holds
// at least four values, so no read sees this step's write) and mixes them into the next stage's
// values.
template <const Traversal& traversal, std::size_t pairOffset>
inline simd::Pair traverse(char* cells, const std::uint32_t (&before)[kLineCount], const GridCursors& after,
                           StageValues<simd::Pair>& values)
{
    StageValues<simd::Pair> read{};
    // Unrolled whatever the optimisation level, so that every line's place is a constant.
#pragma GCC unroll 4
    for (int stage = 0; stage < 4; ++stage) {
        const StageLines& lines = traversal[stage];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) _mm_storeu_pd(pairAt(cells + pairOffset, before[lines[k]]), values[k]);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) read[k] = _mm_loadu_pd(pairAt(cells + pairOffset, after.offset[lines[k]]));
        values = mixStage(read);
    }
    return stageSum(read);
}

// Tells the compiler that memory may have changed, so that it reads each line offset with one
// load where it is used, rather than extracting it from a vector register or keeping computed
// addresses in spilled registers (the 32-bit targets have 8 vector and 6 general registers).
inline void reloadOffsets()
{
    asm volatile("" ::: "memory");
}

}  // namespace network_detail

// One reduced-rate step: pushes the two gathered inputs (lanes: left, right) through all four
// grids. The row traversal runs first, because gridColR takes rowFeedbackL from this very step.
inline NetworkOutputs networkStep(ReverbNetwork& n, simd::Pair inputAccum, double feedbackGain)
{
    using namespace network_detail;
    std::uint32_t before[kLineCount];
    advanceCursors(n.cursors, before);
    reloadOffsets();
    const simd::Pair gain = simd::splat(feedbackGain);
    const simd::Pair eighth = simd::splat(0.125);

    // gridRowL takes colFeedbackR of the previous step, gridRowR its own rowFeedbackR.
    StageValues<simd::Pair> row;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
        row[k] = _mm_unpackhi_pd(simd::load(n.columnFeedback[k]), simd::load(n.rowFeedback[k])) * gain + inputAccum;
    const simd::Pair rowSum = traverse<rowTraversal, offsetof(GridCell, row)>(n.cellBase(), before, n.cursors, row);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) simd::store(n.rowFeedback[k], row[k]);

    // gridColL takes its own colFeedbackL, gridColR the rowFeedbackL just written.
    reloadOffsets();
    StageValues<simd::Pair> column;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
        column[k] = _mm_unpacklo_pd(simd::load(n.columnFeedback[k]), row[k]) * gain + inputAccum;
    const simd::Pair columnSum =
        traverse<columnTraversal, offsetof(GridCell, column)>(n.cellBase(), before, n.cursors, column);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) simd::store(n.columnFeedback[k], column[k]);

    return {eighth * rowSum, eighth * columnSum};
}

}  // namespace mistvale::dsp
