// Two network steps at once. Consecutive steps hardly depend on each other: every line delays by
// at least 3 steps, so no read of steps n and n + 1 sees a write of either, and step n + 1 takes
// from step n only the feedback vectors, which re-enter at the first stage of each traversal. So
// the two steps run side by side in one four-lane vector (lanes: step n left and right, step
// n + 1 left and right), every lane doing exactly the scalar operation on the same operands: all
// the reads and mixes first, then the first stages' writes, whose feedback for step n + 1 is
// step n's, a lane permute away. In the guarded layout each line is then one 32-byte read (the
// two steps' read positions) and one 32-byte write (their write positions), made again at the
// mirror slot where it covers a line's first two positions. A chunk's odd step runs alone.
//
// The body of the AVX and the AVX-512 units (dsp/engine/avx_engine.cpp, avx512_engine.cpp), each of which
// includes it inside its own namespace, with MISTVALE_STEPS and MISTVALE_STEPS_INLINE as its
// target's marks, Quad as its four-lane type, kHoldShortLines and kHoldFeedback (see
// ShortLines) and kPositionLanes (see advance) set: the same source, compiled once
// for AVX's 16 vector registers and once for AVX-512VL's 32. It includes nothing itself; its unit includes what it
// needs first.

namespace {

using guarded::kSlotBytes;
using simd::Pair;

MISTVALE_STEPS_INLINE Quad loadQuad(const char* at)
{
    return _mm256_loadu_pd(reinterpret_cast<const double*>(at));
}

MISTVALE_STEPS_INLINE void storeQuad(char* at, Quad value)
{
    _mm256_storeu_pd(reinterpret_cast<double*>(at), value);
}

MISTVALE_STEPS_INLINE Pair loadPair(const char* at)
{
    return _mm_loadu_pd(reinterpret_cast<const double*>(at));
}

MISTVALE_STEPS_INLINE void storePair(char* at, Pair value)
{
    _mm_storeu_pd(reinterpret_cast<double*>(at), value);
}

MISTVALE_STEPS_INLINE Quad splat(double value)
{
    return _mm256_set1_pd(value);
}

// As mixStage and stageSum (mix_stage.h), for any lane count.
template <typename Value>
MISTVALE_STEPS_INLINE void mix(const Value (&v)[4], Value (&out)[4])
{
    const Value a = v[0], b = v[1], c = v[2], d = v[3];
    const Value ab = a + b;
    out[0] = a - ((b + c) + d);
    out[1] = b - ((a + c) + d);
    out[2] = c - (ab + d);
    out[3] = d - (ab + c);
}

template <typename Value>
MISTVALE_STEPS_INLINE Value sum(const Value (&v)[4])
{
    return ((v[0] + v[1]) + v[2]) + v[3];
}

// Where a pair (or a step) writes each line and makes its mirror write: the network's cursors and
// mirrors, or a spare set of them, which the pairs of a chunk take in turn (stepNetwork), each
// pair advancing from one set into the other rather than copying its positions out first.
struct WritePositions {
    std::uint32_t* slot;
    std::uint32_t* mirror;
};

// A line this long lands a pair's writes on its first two positions only once in its length over
// two pairs (about 6 % of pairs for the eleven such lines together): its mirror write is the
// slot's again everywhere else, and a pair where none of them lands there skips it.
constexpr int kMirrorSkipLength = 64;

constexpr bool mirrorSkipped(int line)
{
    return lineLength[line] >= kMirrorSkipLength;
}

// The same write at a line's slot and at its mirror (the same slot again but for positions 0 and
// 1); on a pair that lands no long line there, only at the slot for those.
template <bool kLongLinesClear>
MISTVALE_STEPS_INLINE void write(char* cells, const WritePositions& at, int line, Quad value)
{
    storeQuad(cells + at.slot[line], value);
    if (!(kLongLinesClear && mirrorSkipped(line))) storeQuad(cells + at.mirror[line], value);
}

MISTVALE_STEPS_INLINE void write(char* cells, const WritePositions& at, int line, Pair value)
{
    storePair(cells + at.slot[line], value);
    storePair(cells + at.mirror[line], value);
}

// The two lines of length 4 (B and H) of both regions, held in registers across the pairs of a
// chunk where the unit has the registers for them (kHoldShortLines): a pair reads the second
// half of what the pair before the last wrote and the first half of the last one's, so none of
// their accesses goes to memory until the last pair is done; then the last two pairs' writes,
// which cover the line, are made where they belong.
constexpr bool heldInRegisters(int line)
{
    return kHoldShortLines && (line == Line::B || line == Line::H);
}

struct ShortLines {
    Quad beforeLast[2][2], last[2][2];  // [region][B, H]: what the last pairs wrote
    // With them (kHoldFeedback), the last pair's feedback vectors (both steps'), whose second
    // step's the next pair's first step takes: held as the lines are, stored after the last pair.
    Quad rowFeedback[4], columnFeedback[4];
};

constexpr int heldIndex(int line)
{
    return line == Line::H ? 1 : 0;
}

MISTVALE_STEPS_INLINE Quad heldRead(const ShortLines& held, int region, int line)
{
    const int i = heldIndex(line);
    return _mm256_permute2f128_pd(held.beforeLast[region][i], held.last[region][i], 0x21);
}

MISTVALE_STEPS_INLINE void heldWrite(ShortLines& held, int region, int line, Quad value)
{
    const int i = heldIndex(line);
    held.beforeLast[region][i] = held.last[region][i];
    held.last[region][i] = value;
}

// The held lines as the cells hold them, with the write positions where the coming pair writes:
// the pair before the last wrote at positions p - 2 and p - 1 (slots p + 2 and p + 3 of the line's
// six, or 1 and 2 for p = 3), the one before that at p and p + 1 (the mirror has position p for p
// = 0 and 1).
MISTVALE_STEPS_INLINE ShortLines loadHeld(const ReverbNetwork& n)
{
    ShortLines held{};
    if constexpr (kHoldFeedback) {
        for (int k = 0; k < 4; ++k) {
            held.rowFeedback[k] = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(n.rowFeedback[k]));
            held.columnFeedback[k] = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(n.columnFeedback[k]));
        }
    }
    if constexpr (kHoldShortLines) {
        for (int region = 0; region < 2; ++region) {
            const char* cells = n.cellBase() + region * guarded::kColumnRegion;
            for (const int line : {int(Line::B), int(Line::H)}) {
                const std::uint32_t at = n.cursors.offset[line];
                std::uint32_t last = at + 2 * kSlotBytes;
                if (last > guarded::slotOffset(line, lineLength[line])) last -= lineLength[line] * kSlotBytes;
                held.last[region][heldIndex(line)] = loadQuad(cells + last);
                held.beforeLast[region][heldIndex(line)] =
                    _mm256_insertf128_pd(_mm256_castpd128_pd256(loadPair(cells + n.mirrors.offset[line])),
                                         loadPair(cells + at + kSlotBytes), 1);
            }
        }
    }
    return held;
}

// The last two pairs' writes of the held lines, at the positions they wrote: the one before the
// last at the coming write position p (and its mirror), the last at p + 2.
MISTVALE_STEPS_INLINE void storeHeld(ReverbNetwork& n, const ShortLines& held)
{
    if constexpr (kHoldFeedback) {
        for (int k = 0; k < 4; ++k) {
            storePair(reinterpret_cast<char*>(n.rowFeedback[k]), _mm256_extractf128_pd(held.rowFeedback[k], 1));
            storePair(reinterpret_cast<char*>(n.columnFeedback[k]), _mm256_extractf128_pd(held.columnFeedback[k], 1));
        }
    }
    if constexpr (kHoldShortLines) {
        for (int region = 0; region < 2; ++region) {
            char* cells = n.cellBase() + region * guarded::kColumnRegion;
            for (const int line : {int(Line::B), int(Line::H)}) {
                const std::uint32_t at = n.cursors.offset[line];
                std::uint32_t last = at + 2 * kSlotBytes;
                if (last > guarded::slotOffset(line, lineLength[line] - 1)) last -= lineLength[line] * kSlotBytes;
                const std::uint32_t lastMirror = last < guarded::slotOffset(line, guarded::kGuardSlots)
                                                     ? last + lineLength[line] * kSlotBytes
                                                     : last;
                storeQuad(cells + at, held.beforeLast[region][heldIndex(line)]);
                storeQuad(cells + n.mirrors.offset[line], held.beforeLast[region][heldIndex(line)]);
                storeQuad(cells + last, held.last[region][heldIndex(line)]);
                storeQuad(cells + lastMirror, held.last[region][heldIndex(line)]);
            }
        }
    }
}

// A line's values at the two steps' read positions (one slot on from the write positions).
MISTVALE_STEPS_INLINE Quad readLine(const char* cells, const WritePositions& at, const ShortLines& held, int region,
                                    int line)
{
    return heldInRegisters(line) ? heldRead(held, region, line) : loadQuad(cells + at.slot[line] + kSlotBytes);
}

// One traversal of two steps in one region: each stage reads its four lines (both steps' read
// positions, one slot on from the write positions) before it writes them, so that the read of
// step n sees the line before step n + 1 writes over it. The first stage's writes need the
// feedback of both traversals and are left to the caller; `values` receives the last stage's
// mix, the feedback vectors. Returns the last stage's sum.
template <const network_detail::Traversal& traversal, int region, bool kLongLinesClear>
MISTVALE_STEPS_INLINE Quad traverseTwo(char* cells, const WritePositions& at, ShortLines& held, Quad (&values)[4])
{
    Quad read[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) read[k] = readLine(cells, at, held, region, traversal[0][k]);
#pragma GCC unroll 3
    for (int stage = 1; stage < 4; ++stage) {
        const network_detail::StageLines& lines = traversal[stage];
        Quad mixed[4];
        mix(read, mixed);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) read[k] = readLine(cells, at, held, region, lines[k]);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            if (heldInRegisters(lines[k]))
                heldWrite(held, region, lines[k], mixed[k]);
            else
                write<kLongLinesClear>(cells, at, lines[k], mixed[k]);
        }
    }
    mix(read, values);
    return sum(read);
}

// One traversal of one step, as networkStep's: each stage writes, then reads one slot on.
template <const network_detail::Traversal& traversal>
MISTVALE_STEPS_INLINE Pair traverseOne(char* cells, const WritePositions& at, Pair (&values)[4])
{
    Pair read[4];
#pragma GCC unroll 4
    for (int stage = 0; stage < 4; ++stage) {
        const network_detail::StageLines& lines = traversal[stage];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) write(cells, at, lines[k], values[k]);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) read[k] = loadPair(cells + at.slot[lines[k]] + kSlotBytes);
        mix(read, values);
    }
    return sum(read);
}

// The constants of the advance, per line: the offset of its last slot and of its first two
// positions' end, its length in bytes, and that end again for a long line (mirrorSkipped), 0 for
// the others.
struct AdvanceTables {
    std::int32_t last[kLineCount], guardedBelow[kLineCount], lengths[kLineCount], longBelow[kLineCount];
};

constexpr AdvanceTables advanceTables()
{
    AdvanceTables t{};
    for (int line = 0; line < kLineCount; ++line) {
        t.last[line] = static_cast<std::int32_t>(guarded::slotOffset(line, lineLength[line] - 1));
        t.guardedBelow[line] = static_cast<std::int32_t>(guarded::slotOffset(line, guarded::kGuardSlots));
        t.lengths[line] = static_cast<std::int32_t>(lineLength[line] * kSlotBytes);
        t.longBelow[line] = mirrorSkipped(line) ? t.guardedBelow[line] : 0;
    }
    return t;
}

constexpr AdvanceTables kAdvance = advanceTables();

// Every write position of `at` `steps` (1 or 2) on, back by the line's length past its last, and
// the mirror with it, into `next`; kPositionLanes lines per integer vector (four on AVX, eight on
// AVX-512 in its AVX2 forms). True when a long line (mirrorSkipped) is written at its first two
// positions at `at`.
typedef std::int32_t FourLines __attribute__((vector_size(16)));
typedef std::int32_t EightLines __attribute__((vector_size(32)));

MISTVALE_STEPS_INLINE bool anyLaneSet(FourLines v)
{
    const __m128i bits = reinterpret_cast<__m128i>(v);
    return !_mm_testz_si128(bits, bits);
}

MISTVALE_STEPS_INLINE bool anyLaneSet(EightLines v)
{
    const __m256i bits = reinterpret_cast<__m256i>(v);
    return !_mm256_testz_si256(bits, bits);
}

template <int steps>
MISTVALE_STEPS_INLINE bool advance(const WritePositions& at, const WritePositions& next)
{
    using Lanes = std::conditional_t<kPositionLanes == 8, EightLines, FourLines>;
    Lanes longOnGuard{};
#pragma GCC unroll 4
    for (int q = 0; q < kLineCount; q += kPositionLanes) {
        Lanes now, last, guardedBelow, lengths, longBelow;
        std::memcpy(&now, at.slot + q, sizeof now);
        std::memcpy(&last, kAdvance.last + q, sizeof last);
        std::memcpy(&guardedBelow, kAdvance.guardedBelow + q, sizeof guardedBelow);
        std::memcpy(&lengths, kAdvance.lengths + q, sizeof lengths);
        std::memcpy(&longBelow, kAdvance.longBelow + q, sizeof longBelow);
        longOnGuard |= longBelow > now;
        Lanes slot = now + static_cast<std::int32_t>(steps * kSlotBytes);
        slot -= (slot > last) & lengths;
        std::memcpy(next.slot + q, &slot, sizeof slot);
        const Lanes mirror = slot + ((guardedBelow > slot) & lengths);
        std::memcpy(next.mirror + q, &mirror, sizeof mirror);
    }
    return anyLaneSet(longOnGuard);
}

// The clamp and polynomial of saturate (tail_shaping.h), for four lanes.
MISTVALE_STEPS_INLINE Quad saturate(Quad v)
{
    using namespace saturation;
    const Quad x = _mm256_min_pd(_mm256_max_pd(v, splat(-kClampBound)), splat(kClampBound));
    const Quad x2 = x * x;
    const Quad x3 = x2 * x;
    const Quad x5 = x3 * x2;
    const Quad x7 = x5 * x2;
    const Quad x9 = x7 * x2;
    const Quad x11 = x9 * x2;
    return ((((x - x3 * splat(kCubic)) + x5 * splat(kQuintic)) - x7 * splat(kSeptic)) + x9 * splat(kNonic)) -
           x11 * splat(kUndecic);
}

// Steps n and n + 1 on points[0] and points[1], each left holding its shaped point, at the write
// positions `at`.
template <bool kLongLinesClear>
MISTVALE_STEPS_INLINE void stepTwoAt(ReverbNetwork& n, const WritePositions& at, ShortLines& held, Pair* points,
                                     double feedbackGain, const WidthWeights& width)
{
    char* const cells = n.cellBase();
    Quad row[4], column[4];  // each traversal's feedback, of both steps
    const Quad rowSum = traverseTwo<network_detail::rowTraversal, 0, kLongLinesClear>(cells, at, held, row);
    network_detail::reloadOffsets();
    const Quad columnSum = traverseTwo<network_detail::columnTraversal, 1, kLongLinesClear>(
        cells + guarded::kColumnRegion, at, held, column);

    // The first stages: step n takes the feedback of the step before it, step n + 1 step n's.
    // gridRowL takes colFeedbackR, gridRowR its own rowFeedbackR; gridColL its own colFeedbackL,
    // gridColR the rowFeedbackL of its own step.
    const Quad gain = splat(feedbackGain);
    const Quad in = loadQuad(reinterpret_cast<const char*>(points));
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        Quad rowBefore, columnBefore;
        if constexpr (kHoldFeedback) {
            rowBefore = _mm256_permute2f128_pd(held.rowFeedback[k], row[k], 0x21);
            columnBefore = _mm256_permute2f128_pd(held.columnFeedback[k], column[k], 0x21);
        } else {
            rowBefore =
                _mm256_insertf128_pd(_mm256_castpd128_pd256(loadPair(reinterpret_cast<const char*>(n.rowFeedback[k]))),
                                     _mm256_castpd256_pd128(row[k]), 1);
            columnBefore = _mm256_insertf128_pd(
                _mm256_castpd128_pd256(loadPair(reinterpret_cast<const char*>(n.columnFeedback[k]))),
                _mm256_castpd256_pd128(column[k]), 1);
        }
        const int rowLine = network_detail::rowTraversal[0][k], columnLine = network_detail::columnTraversal[0][k];
        const Quad rowInput = _mm256_unpackhi_pd(columnBefore, rowBefore) * gain + in;
        const Quad columnInput = _mm256_unpacklo_pd(columnBefore, row[k]) * gain + in;
        if (heldInRegisters(rowLine))
            heldWrite(held, 0, rowLine, rowInput);
        else
            write<kLongLinesClear>(cells, at, rowLine, rowInput);
        if (heldInRegisters(columnLine))
            heldWrite(held, 1, columnLine, columnInput);
        else
            write<kLongLinesClear>(cells + guarded::kColumnRegion, at, columnLine, columnInput);
        if constexpr (kHoldFeedback) {
            held.rowFeedback[k] = row[k];
            held.columnFeedback[k] = column[k];
        } else {
            storePair(reinterpret_cast<char*>(n.rowFeedback[k]), _mm256_extractf128_pd(row[k], 1));
            storePair(reinterpret_cast<char*>(n.columnFeedback[k]), _mm256_extractf128_pd(column[k], 1));
        }
    }

    // shapeTail for both steps: (rowOutL, colOutR) and (colOutL, rowOutR), weighted.
    const Quad rowOut = splat(0.125) * rowSum, columnOut = splat(0.125) * columnSum;
    const Quad first = _mm256_blend_pd(columnOut, rowOut, 0x5);
    const Quad second = _mm256_blend_pd(rowOut, columnOut, 0x5);
    const Quad firstWeight = _mm256_broadcast_pd(&width.first), secondWeight = _mm256_broadcast_pd(&width.second);
    storeQuad(reinterpret_cast<char*>(points), saturate(firstWeight * first + secondWeight * second));
}

// Steps n and n + 1 at the write positions `at`, leaving the next pair's in `next`.
MISTVALE_STEPS_INLINE void stepTwo(ReverbNetwork& n, const WritePositions& at, const WritePositions& next,
                                   ShortLines& held, Pair* points, double feedbackGain, const WidthWeights& width)
{
    const bool longLineOnGuard = advance<2>(at, next);
    network_detail::reloadOffsets();
    if (__builtin_expect(longLineOnGuard, 0))
        stepTwoAt<false>(n, at, held, points, feedbackGain, width);
    else
        stepTwoAt<true>(n, at, held, points, feedbackGain, width);
}

// One step on points[0], as networkStep and shapeTail, in the guarded layout.
MISTVALE_STEPS_INLINE void stepOne(ReverbNetwork& n, Pair* point, double feedbackGain, const WidthWeights& width)
{
    char* const cells = n.cellBase();
    GridCursors slots = n.cursors, mirrors = n.mirrors;
    const WritePositions at{slots.offset, mirrors.offset};
    advance<1>(at, {n.cursors.offset, n.mirrors.offset});
    network_detail::reloadOffsets();
    const Pair gain = simd::splat(feedbackGain), in = *point;
    Pair row[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
        row[k] = _mm_unpackhi_pd(loadPair(reinterpret_cast<const char*>(n.columnFeedback[k])),
                                 loadPair(reinterpret_cast<const char*>(n.rowFeedback[k]))) *
                     gain +
                 in;
    const Pair rowSum = traverseOne<network_detail::rowTraversal>(cells, at, row);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) storePair(reinterpret_cast<char*>(n.rowFeedback[k]), row[k]);
    Pair column[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
        column[k] = _mm_unpacklo_pd(loadPair(reinterpret_cast<const char*>(n.columnFeedback[k])), row[k]) * gain + in;
    const Pair columnSum = traverseOne<network_detail::columnTraversal>(cells + guarded::kColumnRegion, at, column);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) storePair(reinterpret_cast<char*>(n.columnFeedback[k]), column[k]);

    *point = shapeTail({simd::splat(0.125) * rowSum, simd::splat(0.125) * columnSum}, width);
}

// A chunk's `steps` network steps on points[0] to points[steps - 1], as stepNetwork's.
MISTVALE_STEPS_INLINE void stepChunk(ReverbNetwork& network, Pair* points, int steps, double feedbackGain,
                                     const WidthWeights& width)
{
    int k = 0;
    if (steps >= 2) {
        ShortLines held = loadHeld(network);
        GridCursors spareSlots, spareMirrors;
        WritePositions at{network.cursors.offset, network.mirrors.offset}, next{spareSlots.offset, spareMirrors.offset};
        for (; k + 1 < steps; k += 2) {
            stepTwo(network, at, next, held, points + k, feedbackGain, width);
            std::swap(at, next);
        }
        if (at.slot != network.cursors.offset) {
            network.cursors = spareSlots;
            network.mirrors = spareMirrors;
        }
        storeHeld(network, held);
    }
    if (k < steps) stepOne(network, points + k, feedbackGain, width);
}

}  // namespace

MISTVALE_STEPS void stepNetwork(ReverbNetwork& network, Pair* points, int steps, double feedbackGain,
                                const WidthWeights& width)
{
    stepChunk(network, points, steps, feedbackGain, width);
}
