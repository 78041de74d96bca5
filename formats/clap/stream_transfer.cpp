/*
 * Both public functions check their pointers, then give transfer a lambda that makes one stream
 * call at the current position, so reading and writing share one loop and its stopping rules.
 */
#include "formats/clap/stream_transfer.h"

namespace {

// Moves `size` bytes through `step`, which answers what one call moved.
template <typename Step>
bool transfer(std::size_t size, Step step)
{
    std::size_t moved = 0;
    for (int call = 0; moved < size && call < kStreamCallLimit; ++call) {
        const std::int64_t result = step(moved, size - moved);
        // A larger claim would carry moved past size and make size - moved wrap around.
        if (result <= 0 || static_cast<std::uint64_t>(result) > size - moved) return false;
        moved += static_cast<std::size_t>(result);
    }
    // A size of zero succeeds without a call.
    return moved == size;
}

}  // namespace

bool readFully(const clap_istream* stream, unsigned char* buffer, std::size_t size)
{
    if (!stream || !stream->read || !buffer) return false;
    return transfer(size, [&](std::size_t at, std::size_t left) { return stream->read(stream, buffer + at, left); });
}

bool writeFully(const clap_ostream* stream, const unsigned char* buffer, std::size_t size)
{
    if (!stream || !stream->write || !buffer) return false;
    return transfer(size, [&](std::size_t at, std::size_t left) { return stream->write(stream, buffer + at, left); });
}
