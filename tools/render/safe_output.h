// What keeps the tool's outputs whole when it is interrupted: an interrupt (SIGINT, SIGTERM,
// SIGHUP) removes every temporary file still pending (files/pending_file.h), ends every child and
// the process, so the old targets stay as they were. Beside it, the scratch files, children and
// file identities the tool's outputs need.
#pragma once

#include "files/pending_file.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace mistvale::tools {

using namespace files;

// An unnamed file for scratch data in `folder` (removed when closed), or -1 with the reason.
int scratchFile(const std::string& folder, std::string& error);

// From now on SIGINT, SIGTERM and SIGHUP are held in this thread and every thread it starts,
// and taken by a thread of their own: it calls `beforeExit` (which ends a progress line and says
// what happened), removes every pending file, ends every child and exits with 128 + signal.
// Call it before starting any thread.
void handleInterrupts(void (*beforeExit)(int signal));

// Starts `program` (a path) with `arguments` as a child with the given standard input and
// output (both of which the child also gets as standard error); it ends when this process does,
// however that ends. -1 with the reason in `error` if it cannot be started.
pid_t startChild(const std::string& program, const std::vector<std::string>& arguments, int input, int output,
                 std::string& error);
// Waits for a child of startChild; its wait status.
int waitChild(pid_t child);

// The program's path on PATH, or "" when there is none.
std::string findProgram(const std::string& name);

// True if both paths name one existing file (the same device and inode: also through another
// path, a hard link or a symbolic link).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace mistvale::tools
