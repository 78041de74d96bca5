// Files that are never half-written: each goes to a temporary file beside its target and is
// renamed over the target only once complete. A temporary file carries the process ID in its
// name, so that one left behind by a process that was killed outright is recognised, and removed,
// by the next run for its target. The build's own programs and the render tool write through it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace mistvale::files {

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

// The whole of `size` bytes as the file `path`, written beside it and renamed over it; false, with
// the reason in `error`, leaving any file there as it was.
bool replaceFile(const std::string& path, const void* data, std::size_t size, std::string& error);

// For an interrupt that ends the process: from now on no file is added or renamed, and every
// pending one is removed.
void removePendingFilesForGood();

}  // namespace mistvale::files
