// What a WAV (RIFF or RF64) or AIFF header promises, read from the header itself: libsndfile
// trims a truncated file's length to what it holds and does not say what was promised. Streaming
// writers, which cannot go back to their header, put a placeholder there (0x7FFFF000 bytes,
// 0xFFFFFFFF and their kin): such a size promises nothing.
#pragma once

#include <cstdint>

namespace mistvale::tools {

// The frames the header of the file open on `fd` declares (read with pread, so the descriptor's
// position stays), or 0 if it is no such header, leaves the length open (as a stream's does) or
// holds a placeholder.
std::uint64_t declaredFrames(int fd);

// Whether a size of `bytes` in a header with 32-bit sizes is a streaming writer's placeholder:
// at most 64 KiB below 2^31 - 2^24 (0x7F000000), 2^31 - 4096 (0x7FFFF000) or 2^31, or above
// 2^32 less 64 KiB (0xFFFFFFFF, and what a reader makes of an "unknown" size).
bool placeholderSize(std::uint64_t bytes);

}  // namespace mistvale::tools
