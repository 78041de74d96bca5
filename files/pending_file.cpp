/*
 * Writes an output under a temporary name in its destination's folder and puts it in place with
 * one rename, so a reader of the destination finds the old file or the whole new one. Creation
 * follows links, clears leftovers, makes the temporary file and sets its mode; the caller then
 * writes through the descriptor, and the commit syncs, closes and renames. Destruction without a
 * successful commit deletes the temporary file. One lock guards the shared set of this process's
 * temporary paths, and the interrupt path keeps that lock for good.
 */
#include "files/pending_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mistvale::files {

namespace {

// The pending temporary files. An interrupt takes the lock for good before it removes them, so
// that none is added or renamed meanwhile.
std::mutex pendingLock;
// Holds a path from its creation until its rename or removal; read and changed only under
// pendingLock.
std::set<std::string> pendingPaths;

// Used both to build names in create and to recognise them in removeLeftovers, so the two must
// keep agreeing.
const std::string kPartial = ".partial-";

// A path that ends in a slash gives an empty name, which create refuses.
std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary files of this target left by processes that no longer exist: ".NAME.partial-PID-XXXXXX".
void removeLeftovers(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = "." + name + kPartial;
    while (const dirent* entry = readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName.rfind(prefix, 0) != 0) continue;
        const std::string rest = entryName.substr(prefix.size());
        const auto dash = rest.find('-');
        // After the process ID come a dash and the six characters mkostemp chose: "1234-aB3xYz"
        // has its dash at 4 and a size of 11, which is 4 + 7.
        if (dash == std::string::npos || dash == 0 || rest.size() != dash + 7) continue;
        // The first non-digit must be that dash, so "12a4-aB3xYz" is passed over.
        if (rest.find_first_not_of("0123456789") != dash) continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        // kill gives zero and negative numbers a meaning of their own (process groups), so they
        // must not reach it. This process's own files may still be in use.
        if (pid <= 0 || pid > INT_MAX || pid == getpid()) continue;
        // Signal 0 only probes. A failure with EPERM means the process exists under another user,
        // so ESRCH alone counts as gone.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + "/" + entryName;
        struct stat status {};
        // lstat does not follow a link that happens to bear such a name; the link is left alone.
        if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) unlink(path.c_str());
    }
    closedir(dir);
}

}  // namespace

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    // "/a" gives "/", where the plain substring would be empty.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t at = 0; at < size;) {
        // A short write advances `at` and the loop asks for the rest; a size of 0 succeeds without
        // any call.
        const ssize_t n = write(fd, bytes + at, size - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, and callers build their message from it.
            if (n == 0) errno = EIO;
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    return true;
}

std::string throughLinks(const std::string& path)
{
    std::string at = path;
    // The bound ends a cycle such as a to b to a, returning the path reached by then.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return at;
        char target[PATH_MAX];
        // readlink adds no terminator, so the string is built from the returned length.
        const ssize_t length = readlink(at.c_str(), target, sizeof target - 1);
        if (length <= 0) return at;
        const std::string next(target, static_cast<std::size_t>(length));
        // A relative link counts from its own folder: "out/a.wav" pointing to "../b.wav" becomes
        // "out/../b.wav".
        at = next.front() == '/' ? next : folderOf(at) + "/" + next;
    }
    return at;
}

std::unique_ptr<PendingFile> PendingFile::create(const std::string& target, std::string& error)
{
    const std::string name = nameOf(target);
    if (name.empty() || name == "." || name == "..") {
        error = target + ": names a folder, not a file";
        return nullptr;
    }
    const std::string destination = throughLinks(target);
    const std::string folder = folderOf(destination);
    struct stat existing {};
    const bool exists = stat(destination.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        error = target + ": is a folder";
        return nullptr;
    }
    // Only a regular file is ever replaced (streams and devices are written into, elsewhere).
    if (exists && !S_ISREG(existing.st_mode)) {
        error = target + ": is not a regular file, and is never replaced by one";
        return nullptr;
    }
    removeLeftovers(folder, nameOf(destination));

    std::unique_ptr<PendingFile> file(new PendingFile);
    file->final = destination;
    // For "out/a.wav" and process 1234 this is "out/.a.wav.partial-1234-XXXXXX". Staying in the
    // destination's folder keeps the later rename within one directory.
    const std::string pattern = (destination.find('/') == std::string::npos ? "" : folder + "/") + "." +
                                nameOf(destination) + kPartial + std::to_string(getpid()) + "-XXXXXX";
    // mkostemp overwrites the X's in place, so it needs a writable, terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    {
        // Registered before an interrupt can see it exist.
        std::lock_guard<std::mutex> lock(pendingLock);
        file->descriptor = mkostemp(buffer.data(), O_CLOEXEC);
        if (file->descriptor >= 0) {
            file->temporary = buffer.data();
            pendingPaths.insert(file->temporary);
        }
    }
    if (file->descriptor < 0) {
        error = "cannot write in " + folder + ": " + std::strerror(errno);
        return nullptr;
    }
    // The file it replaces keeps its mode (and its owners, where allowed); a new one gets what any
    // new file gets (mkstemp makes it private).
    if (exists && S_ISREG(existing.st_mode)) {
        // The owner is set before the mode, because changing the owner can clear the set-ID bits.
        if (fchown(file->descriptor, existing.st_uid, existing.st_gid) != 0) {
            // Not ours to give away: the file stays this user's.
        }
        fchmod(file->descriptor, existing.st_mode & 07777);
    } else {
        // The mask can only be read by setting it, hence the second call to restore it. A mask of
        // 022 gives mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(file->descriptor, 0666 & ~mask);
    }
    return file;
}

PendingFile::~PendingFile()
{
    if (descriptor >= 0) ::close(descriptor);
    if (!committed && !temporary.empty()) {
        std::lock_guard<std::mutex> lock(pendingLock);
        unlink(temporary.c_str());
        pendingPaths.erase(temporary);
    }
}

// The caller now owns the descriptor: commit will neither sync nor close it, so the writer must
// have finished and closed it before then.
int PendingFile::release()
{
    const int fd = descriptor;
    descriptor = -1;
    return fd;
}

bool PendingFile::commit(std::string& error)
{
    if (descriptor >= 0) {
        // Synced before the rename, so that the final name does not come to stand for data still
        // unwritten. The close runs even when the sync fails.
        const bool synced = fsync(descriptor) == 0;
        const bool closed = ::close(descriptor) == 0;
        descriptor = -1;
        if (!synced || !closed) {
            error = "cannot finish " + final + ": " + std::strerror(errno);
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(pendingLock);
    // What took the output's place meanwhile, if not a regular file, stays as it is.
    struct stat existing {};
    // lstat sees a symbolic link itself, so one placed here since create also stops the rename.
    if (lstat(final.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        error = final + " is no longer a regular file: left it as it is";
        return false;
    }
    if (std::rename(temporary.c_str(), final.c_str()) != 0) {
        error = "cannot rename the finished output onto " + final + ": " + std::strerror(errno);
        return false;
    }
    // Set only after the rename; on every earlier return the destructor still removes the
    // temporary file.
    committed = true;
    pendingPaths.erase(temporary);
    return true;
}

bool replaceFile(const std::string& path, const void* data, std::size_t size, std::string& error)
{
    std::unique_ptr<PendingFile> file = PendingFile::create(path, error);
    if (!file) return false;
    if (!writeAll(file->fd(), data, size)) {
        error = "cannot write " + file->path() + ": " + std::strerror(errno);
        return false;
    }
    return file->commit(error);
}

// Waits for a creation or rename in progress. Afterwards create, commit and the destructor of an
// uncommitted file block at the lock, so the process must end without waiting for them.
void removePendingFilesForGood()
{
    pendingLock.lock();  // for good: nothing is added or renamed from here on
    for (const std::string& path : pendingPaths) unlink(path.c_str());
}

}  // namespace mistvale::files
