/*
 * Walks the chunk list of a WAV or AIFF file by position and works out how many sample frames its
 * header claims. declaredFrames picks the walker from the first twelve bytes; riffFrames divides
 * the data size by the block alignment, while aiffFrames takes a frame count stored as such. A
 * failed read, an unknown format and an open length all come back as 0, so callers cannot tell
 * them apart.
 */
#include "tools/render/declared_length.h"

#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace mistvale::tools {

namespace {

// Starts at the last byte so that p[0] ends up lowest: the bytes 10 00 (hex) give 16. Up to 8
// bytes fit the result.
std::uint64_t little(const unsigned char* p, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

std::uint64_t big(const unsigned char* p, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

// A short read counts as failure, so a chunk header cut off by the end of the file ends the walk.
// A size of 0 succeeds, which lets empty chunks pass.
bool readAt(int fd, std::uint64_t at, unsigned char* into, std::size_t size)
{
    return pread(fd, into, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
}

// Chunks are read only within the first mebibyte: headers live there.
constexpr std::uint64_t kHeaderSpan = 1 << 20;

// Needs "fmt " (and "ds64" for RF64) ahead of "data", because the walk stops at "data" and uses
// what it has gathered by then.
std::uint64_t riffFrames(int fd, bool rf64)
{
    std::uint64_t blockAlign = 0, dataBytes = 0, ds64DataBytes = 0;
    for (std::uint64_t at = 12; at < kHeaderSpan;) {
        unsigned char head[8];
        if (!readAt(fd, at, head, sizeof head)) return 0;
        const std::uint64_t size = little(head + 4, 4);
        unsigned char body[28] = {};
        // Never asks for more than the chunk holds, or a short last chunk would fail the read. 28
        // bytes cover both fields used below.
        const std::size_t wanted = size < sizeof body ? static_cast<std::size_t>(size) : sizeof body;
        if (!readAt(fd, at + 8, body, wanted)) return 0;
        if (std::memcmp(head, "ds64", 4) == 0 && size >= 16) ds64DataBytes = little(body + 8, 8);
        if (std::memcmp(head, "fmt ", 4) == 0 && size >= 14) blockAlign = little(body + 12, 2);
        if (std::memcmp(head, "data", 4) == 0) {
            // In RF64 a 32-bit size of all ones means that the real one is in ds64; without that
            // chunk it stays 0, and so does the result.
            dataBytes = rf64 && size == 0xFFFFFFFFu ? ds64DataBytes : size;
            // A stream's header leaves the length open: 0, or a placeholder.
            if (!rf64 && (size == 0 || placeholderSize(size))) return 0;
            // Whole frames only: 10 bytes at an alignment of 4 give 2. An alignment of 0 means
            // that no usable "fmt " came first.
            return blockAlign ? dataBytes / blockAlign : 0;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14. The sum is
        // 64-bit, so a huge size ends the loop instead of wrapping.
        at += 8 + size + (size & 1);
    }
    return 0;
}

std::uint64_t aiffFrames(int fd)
{
    for (std::uint64_t at = 12; at < kHeaderSpan;) {
        unsigned char head[8];
        if (!readAt(fd, at, head, sizeof head)) return 0;
        const std::uint64_t size = big(head + 4, 4);
        if (std::memcmp(head, "COMM", 4) == 0) {
            unsigned char body[8];
            if (size < sizeof body || !readAt(fd, at + 8, body, sizeof body)) return 0;
            const std::uint64_t channels = big(body, 2), frames = big(body + 2, 4), bits = big(body + 6, 2);
            // The placeholder test wants bytes, so the frames are converted, with sample bits
            // rounded up to whole bytes: 12-bit stereo takes 4 bytes a frame, and 0x1FFFFC00
            // frames make 0x7FFFF000. The product of these field widths fits 64 bits.
            if (placeholderSize(frames * channels * ((bits + 7) / 8))) return 0;
            return frames;
        }
        at += 8 + size + (size & 1);
    }
    return 0;
}

}  // namespace

bool placeholderSize(std::uint64_t bytes)
{
    constexpr std::uint64_t kSlack = 1 << 16;  // headers and frames taken off a round number
    // Each window includes the round number itself but not the one 65536 below it.
    for (const std::uint64_t round : {0x7F000000ull, 0x7FFFF000ull, 0x80000000ull})
        if (bytes <= round && bytes > round - kSlack) return true;
    // There is no upper bound, so every size beyond 32 bits counts as a placeholder too;
    // riffFrames therefore keeps RF64 sizes away from this test.
    return bytes > 0xFFFFFFFFull - kSlack;
}

std::uint64_t declaredFrames(int fd)
{
    unsigned char head[12];
    if (!readAt(fd, 0, head, sizeof head)) return 0;
    if (std::memcmp(head + 8, "WAVE", 4) == 0) {
        if (std::memcmp(head, "RIFF", 4) == 0) return riffFrames(fd, false);
        if (std::memcmp(head, "RF64", 4) == 0) return riffFrames(fd, true);
    }
    if (std::memcmp(head, "FORM", 4) == 0 &&
        (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0))
        return aiffFrames(fd);
    return 0;
}

}  // namespace mistvale::tools
