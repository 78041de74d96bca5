// What a WAV (RIFF or RF64) or AIFF header promises, read from the header itself: libsndfile
// trims a truncated file's length to what it holds and does not say what was promised.
#pragma once

#include <cstdint>

// The frames the header of the file open on `fd` declares (read with pread, so the descriptor's
// position stays), or 0 if it is no such header or leaves the length open (as a stream's does).
std::uint64_t declaredFrames(int fd);
