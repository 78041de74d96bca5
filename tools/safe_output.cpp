/*
 * Writes go to a hidden temporary file that is renamed onto the target at commit. Its name also
 * sits in a fixed table, which the interrupt handler walks to unlink whatever is still pending.
 * Code that changes the table holds signals back, so the handler sees whole entries. The order is
 * create, write through the descriptor, then commit; destroying an uncommitted file deletes it.
 */
#include "tools/safe_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The pending temporary names, fixed storage the signal handler can read without allocating.
constexpr int kSlots = 8;
constexpr std::size_t kPathBytes = 4096;
char pendingPaths[kSlots][kPathBytes];
volatile std::sig_atomic_t pendingUsed[kSlots];
volatile std::sig_atomic_t writingChild = 0;

extern "C" void removePendingAndExit(int signal)
{
    // The child is killed and reaped before the unlinking starts, so it is certainly gone by then.
    if (writingChild > 0) {
        kill(writingChild, SIGKILL);
        waitpid(writingChild, nullptr, 0);
    }
    for (int i = 0; i < kSlots; ++i)
        if (pendingUsed[i]) unlink(pendingPaths[i]);
    // SIGINT, number 2, gives exit status 130. `_exit` skips destructors and stdio flushing, which
    // are not safe inside a signal handler.
    _exit(128 + signal);
}

// While the table changes, the handler must not run.
int claimSlot(const std::string& path)
{
    // The terminating zero needs a byte too, so 4095 characters is the longest path that fits.
    if (path.size() >= kPathBytes) return -1;
    SignalsHeld held;
    for (int i = 0; i < kSlots; ++i) {
        if (!pendingUsed[i]) {
            std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
            pendingUsed[i] = 1;
            return i;
        }
    }
    return -1;
}

void freeSlot(int slot)
{
    // A file that never got a slot, or gave it up in commit, carries -1.
    if (slot < 0) return;
    SignalsHeld held;
    pendingUsed[slot] = 0;
}

}  // namespace

SignalsHeld::SignalsHeld()
{
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &mask);
}

SignalsHeld::~SignalsHeld()
{
    sigprocmask(SIG_SETMASK, &mask, nullptr);
}

void setWritingChild(int pid)
{
    writingChild = pid;
}

void removePendingFilesOnInterrupt()
{
    struct sigaction action {};
    action.sa_handler = removePendingAndExit;
    // With every signal blocked during the handler, a second interrupt cannot cut the cleanup
    // short.
    sigfillset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

std::unique_ptr<PendingFile> PendingFile::create(const std::string& target, std::string& error)
{
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        error = target + ": names a folder, not a file";
        return nullptr;
    }
    struct stat status {};
    if (stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        error = target + ": is a folder";
        return nullptr;
    }
    std::unique_ptr<PendingFile> file(new PendingFile);
    file->final = target;
    // For `out/a.wav` this gives `out/.a.wav.partial-XXXXXX`. Staying in the target's folder keeps
    // the later rename within one directory.
    std::string pattern = (slash == std::string::npos ? "" : folder) + "." + name + ".partial-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkstemp replaces the X's in place, so it needs a writable, zero-terminated buffer.
    buffer.push_back('\0');
    {
        // Held until the name is in the table, so an interrupt cannot leave it behind.
        SignalsHeld held;
        file->descriptor = mkstemp(buffer.data());
        if (file->descriptor >= 0) {
            file->temporary = buffer.data();
            file->slot = claimSlot(file->temporary);
        }
    }
    if (file->descriptor < 0) {
        error = "cannot write in " + folder + ": " + std::strerror(errno);
        return nullptr;
    }
    if (file->slot < 0) {
        error = "too many outputs at once";
        // Dropping `file` here runs its destructor, which closes and unlinks the new temporary
        // file.
        return nullptr;
    }
    // mkstemp makes the file private; a finished output gets the permissions any new file gets.
    const mode_t mask = umask(0);
    // The umask can only be read by setting it, so it is put back at once. A mask of 022 yields
    // mode 0644.
    umask(mask);
    fchmod(file->descriptor, 0666 & ~mask);
    return file;
}

PendingFile::~PendingFile()
{
    if (descriptor >= 0) ::close(descriptor);
    if (!committed && !temporary.empty()) unlink(temporary.c_str());
    // Freed after the unlink, so an interrupt in between still finds the name.
    freeSlot(slot);
}

int PendingFile::release()
{
    const int fd = descriptor;
    descriptor = -1;
    return fd;
}

bool PendingFile::commit(std::string& error)
{
    // After `release` the descriptor is -1, so syncing and closing are skipped here.
    if (descriptor >= 0) {
        const bool synced = fsync(descriptor) == 0;
        const bool closed = ::close(descriptor) == 0;
        descriptor = -1;
        if (!synced || !closed) {
            error = "cannot finish " + final + ": " + std::strerror(errno);
            return false;
        }
    }
    // Covers the rename and the slot's release as one step. The nested hold in `freeSlot` restores
    // this blocked mask, not the caller's.
    SignalsHeld held;
    if (std::rename(temporary.c_str(), final.c_str()) != 0) {
        error = "cannot rename the finished output onto " + final + ": " + std::strerror(errno);
        return false;
    }
    committed = true;
    freeSlot(slot);
    // Keeps the destructor from freeing a slot that another file may have claimed since.
    slot = -1;
    return true;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
