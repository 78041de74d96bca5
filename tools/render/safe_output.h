// Outputs that are never half-written: each goes to a temporary file beside its target and is
// renamed over the target only once complete. An interrupt (SIGINT, SIGTERM, SIGHUP) removes
// every temporary file still pending, ends every child and the process, so the old targets stay
// as they were. A temporary file carries the process ID in its name, so that one left behind by
// a process that was killed outright is recognised, and removed, by the next run for its target.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class PendingFile {
public:
    // Null, with the reason in `error`, if no file can be made beside the target, or the target
    // exists and is not a regular file (nothing else is ever replaced). A target that is a
    // symbolic link is written through it: the temporary file goes beside the file it names,
    // which gets the mode of the file it replaces.
    static std::unique_ptr<PendingFile> create(const std::string& target, std::string& error);
    // Removes the temporary file unless committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // The temporary file, open for writing; `release` hands it to a writer that closes it.
    int fd() const { return descriptor; }
    int release();
    const std::string& path() const { return temporary; }
    // The file the output lands in: the target, or the file its links lead to.
    const std::string& destination() const { return final; }

    // Renames the finished temporary file over the destination, unless something other than a
    // regular file has taken its place meanwhile.
    bool commit(std::string& error);

private:
    PendingFile() = default;
    std::string final;
    std::string temporary;
    int descriptor = -1;
    bool committed = false;
};

// The folder of `path` ("." for a bare name).
std::string folderOf(const std::string& path);

// All of `size` bytes into `fd`, through interrupted and partial writes; false with errno set.
bool writeAll(int fd, const void* data, std::size_t size);

// The file a write to `path` lands on: `path` itself, or where its symbolic links lead (also to
// a file that does not exist yet).
std::string throughLinks(const std::string& path);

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
