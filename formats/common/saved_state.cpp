/*
 * Saves and restores a state over streams that may move only part of what is asked. Writing lays
 * the chunk and records out in one buffer and sends it through transfer. Reading takes the chunk,
 * then tests the next eight bytes against each record expected, and builds the result in a local
 * that replaces the caller's state only at the end.
 */
#include "formats/common/saved_state.h"

#include "formats/common/state_chunk.h"
#include "formats/common/state_records.h"

#include <cstring>

namespace mistvale::formats {

namespace {

// Moves up to `size` bytes through `step`, which answers what one call moved: how many moved
// before the stream stopped giving.
template <typename Step>
std::size_t transfer(std::size_t size, Step step)
{
    std::size_t moved = 0;
    for (int call = 0; moved < size && call < kStreamCallLimit; ++call) {
        const std::int64_t result = step(moved, size - moved);
        // The sign is tested before the cast, which would turn a negative into a huge count. A
        // result above what is left would carry moved past size and make size - moved wrap.
        if (result <= 0 || static_cast<std::uint64_t>(result) > size - moved) break;
        moved += static_cast<std::size_t>(result);
    }
    return moved;
}

std::size_t readUpTo(StateInput& input, unsigned char* bytes, std::size_t size)
{
    return transfer(size, [&](std::size_t at, std::size_t left) { return input.read(bytes + at, left); });
}

// The record of `tag` that comes next, if the next bytes are one; otherwise what was read of them
// goes back.
bool readRecord(StateInput& input, StateRecordTag tag, std::uint32_t wordLimit, std::uint32_t& word)
{
    StateRecord record;
    const std::size_t read = readUpTo(input, record.data(), record.size());
    if (read == record.size() && decodeStateRecord(record.data(), tag, wordLimit, word)) return true;
    // Covers a short read as well as a wrong tag or word: with 3 bytes left in the stream, 3 go
    // back.
    if (read > 0) input.giveBack(read);
    return false;
}

}  // namespace

bool writeSavedState(StateOutput& output, const SavedState& state, StateRecords records)
{
    unsigned char bytes[kStateChunkSize + 2 * kStateRecordSize];
    const StateChunk chunk = encodeStateChunk(state.values);
    const StateRecord bypass = encodeStateRecord(StateRecordTag::bypass, state.bypass ? 1 : 0);
    const StateRecord program = encodeStateRecord(StateRecordTag::program, state.program);
    std::memcpy(bytes, chunk.data(), chunk.size());
    std::memcpy(bytes + kStateChunkSize, bypass.data(), bypass.size());
    std::memcpy(bytes + kStateChunkSize + kStateRecordSize, program.data(), program.size());
    // Both records are always encoded, but the size decides what is sent: 20 + 8 = 28 bytes with
    // the bypass alone, 36 with the program.
    const std::size_t size = kStateChunkSize + (records == StateRecords::bypassAndProgram ? 2 : 1) * kStateRecordSize;
    return transfer(size, [&](std::size_t at, std::size_t left) { return output.write(bytes + at, left); }) == size;
}

bool readSavedState(StateInput& input, StateRecords records, std::uint32_t programCount, SavedState& state)
{
    StateChunk chunk;
    if (readUpTo(input, chunk.data(), chunk.size()) != chunk.size()) return false;
    SavedState read;
    read.values = decodeStateChunk(chunk.data());
    std::uint32_t bypass = 0;
    // The limit 2 admits only the words 0 and 1. The bypass is read first whatever records says,
    // and if that fails the program is not looked for.
    if (readRecord(input, StateRecordTag::bypass, 2, bypass) && records == StateRecords::bypassAndProgram)
        readRecord(input, StateRecordTag::program, programCount, read.program);
    read.bypass = bypass == 1;
    state = read;
    return true;
}

}  // namespace mistvale::formats
