// Outputs that are never half-written: each goes to a temporary file beside its target and is
// renamed over the target only once complete. An interrupt (SIGINT, SIGTERM, SIGHUP) removes
// every temporary file still pending and ends the process, so the old target stays as it was.
#pragma once

#include <csignal>
#include <memory>
#include <string>

class PendingFile {
public:
    // Null, with the reason in `error`, if no file can be made in the target's folder.
    static std::unique_ptr<PendingFile> create(const std::string& target, std::string& error);
    // Removes the temporary file unless committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // The temporary file, open for writing; `release` hands it to a writer that closes it.
    int fd() const { return descriptor; }
    int release();
    const std::string& path() const { return temporary; }

    // Renames the finished temporary file over the target.
    bool commit(std::string& error);

private:
    PendingFile() = default;
    std::string final;
    std::string temporary;
    int descriptor = -1;
    int slot = -1;
    bool committed = false;
};

// Interrupts from now on remove pending temporary files and end the process with 128 + signal.
void removePendingFilesOnInterrupt();

// A child process writing into a pending file (0: none): an interrupt ends it first, so it
// cannot create the file again after its removal.
void setWritingChild(int pid);

// Holds every signal back while it lives, so that the interrupt handler cannot run in between:
// while the pending files change, or until a child just started is known to setWritingChild.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

    // The mask from before, for a child started meanwhile to run with.
    const sigset_t& previous() const { return mask; }

private:
    sigset_t mask;
};

// True if both paths name one existing file (the same device and inode: also through another
// path, a hard link or a symbolic link).
bool sameFile(const std::string& a, const std::string& b);
