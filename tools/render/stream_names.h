// The names of the tool's own standard streams and of terminals. "-", /dev/stdout, /dev/fd/N and
// /proc/self/fd/N (also reached through symbolic links) name a descriptor the tool already has:
// an output there is written into that descriptor, never replaced by a file. Audio on a terminal
// is refused, as gzip and flac refuse it.
#pragma once

#include <string>

namespace mistvale::tools {

// The descriptor `path` names ("-": `dashMeans`), or -1 if it names none.
int standardDescriptor(const std::string& path, int dashMeans);

// Whether `path` ("-": `dashMeans`) is a terminal: a standard stream on one, or a terminal's
// device (opened, without becoming the controlling terminal, only to ask).
bool isTerminal(const std::string& path, int dashMeans);

}  // namespace mistvale::tools
