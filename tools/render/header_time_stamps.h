// The two time stamps libsndfile writes that no command turns off: the PEAK chunk's in RF64 (and
// so in a .wav written as RF64 and downgraded), and the date in a MAT5 file's descriptive text.
// Fixed after writing, so that equal renders are equal bytes (caches keyed by hashes rely on it).
#pragma once

namespace mistvale::tools {

// Clears them in the finished file open on `fd` (a regular file) of `fileFormat`; false if the
// file could not be rewritten.
bool clearTimeStamps(int fd, int fileFormat);

}  // namespace mistvale::tools
