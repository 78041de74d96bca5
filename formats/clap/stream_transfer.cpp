/*
 * One loop serves both directions: it hands the wrapped host function the offset reached and the
 * bytes left, and the callers differ only in how they judge the count.
 */
#include "formats/clap/stream_transfer.h"

namespace {

// Moves up to `size` bytes through `step`, which answers what one call moved: how many moved
// before the stream stopped giving.
template <typename Step>
std::size_t transfer(std::size_t size, Step step)
{
    std::size_t moved = 0;
    for (int call = 0; moved < size && call < kStreamCallLimit; ++call) {
        const std::int64_t result = step(moved, size - moved);
        // The sign is tested before the unsigned cast. An excessive claim is not counted, so `size
        // - moved` cannot wrap: with 10 of 16 moved, a result of 7 ends at 10.
        if (result <= 0 || static_cast<std::uint64_t>(result) > size - moved) break;
        moved += static_cast<std::size_t>(result);
    }
    return moved;
}

}  // namespace

std::size_t readUpTo(const clap_istream* stream, unsigned char* buffer, std::size_t size)
{
    if (!stream || !stream->read || !buffer) return 0;
    return transfer(size, [&](std::size_t at, std::size_t left) { return stream->read(stream, buffer + at, left); });
}

bool readFully(const clap_istream* stream, unsigned char* buffer, std::size_t size)
{
    // Repeats readUpTo's tests, since its 0 for a null pointer would equal a `size` of 0.
    return stream && stream->read && buffer && readUpTo(stream, buffer, size) == size;
}

bool writeFully(const clap_ostream* stream, const unsigned char* buffer, std::size_t size)
{
    if (!stream || !stream->write || !buffer) return false;
    return transfer(size, [&](std::size_t at, std::size_t left) { return stream->write(stream, buffer + at, left); }) ==
           size;
}
