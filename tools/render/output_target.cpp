/*
 * Decides what an output name stands for, then carries the bytes there. placeOutput fills an
 * OutputPlace, OutputTarget::create acquires what that place needs, the writer uses descriptor()
 * or path(), and finish() puts the result in place once the writer is done. The members record the
 * route: no stream means a pending file to be renamed; a stream may come with a pending file
 * (written by another program), with a scratch descriptor, or with neither when it is written
 * directly.
 */
#include "tools/render/output_target.h"

#include "tools/render/stream_names.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mistvale::tools {

namespace {

// A descriptor that can be written at its start and read back by position: a regular file opened
// there and not for appending, or a device that takes any position (/dev/null).
bool seekableAtStart(int fd)
{
    // Append mode sends every write to the end, so a header rewritten at position 0 would land
    // after the audio. On a pipe lseek fails with -1, which also gives false, as does a file
    // already written past its start.
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && !(flags & O_APPEND) && lseek(fd, 0, SEEK_CUR) == 0;
}

}  // namespace

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise scratch paths would begin at the root folder.
    return folder && *folder ? folder : "/tmp";
}

Placement placeOutput(const std::string& path, OutputPlace& place, std::string& error)
{
    // Resets what an earlier call may have left, above all standardDescriptor, which create()
    // tests to choose between duplicating and opening.
    place = OutputPlace{};
    place.path = path;
    place.name = path == "-" ? "the standard output" : path;
    // Asked before any stat, so that "-" and the other names of the standard output are not looked
    // up as files.
    const int standard = standardDescriptor(path, 1);
    if (standard >= 0) {
        struct stat status {};
        if (fstat(standard, &status) != 0) {
            error = "cannot write " + place.name + ": " + std::strerror(errno);
            return Placement::refused;
        }
        place.kind = OutputKind::stream;
        place.standardDescriptor = standard;
        if (isatty(standard) == 1) {
            error = place.name + " is a terminal: audio goes into a file or a pipe (... > FILE, ... | PROGRAM)";
            return Placement::terminal;
        }
        return Placement::ok;
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        // Not there yet (also a link to a file not there yet): a new file. Any other reason is
        // said by the temporary file that cannot be made beside it.
        place.kind = OutputKind::file;
        return Placement::ok;
    }
    if (S_ISREG(status.st_mode)) {
        place.kind = OutputKind::file;
        return Placement::ok;
    }
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
        place.kind = OutputKind::stream;
        // The order of the tests keeps isTerminal away from a FIFO: only a character device may be
        // opened to ask.
        if (S_ISCHR(status.st_mode) && isTerminal(path, 1)) {
            error = path + " is a terminal: audio goes into a file or a pipe";
            return Placement::terminal;
        }
        return Placement::ok;
    }
    error = path + (S_ISDIR(status.st_mode)    ? ": is a folder"
                    : S_ISBLK(status.st_mode)  ? ": is a block device, which is never written: name a file"
                    : S_ISSOCK(status.st_mode) ? ": is a socket, which is never written: name a file"
                                               : ": is neither a file nor a stream");
    return Placement::refused;
}

// Each early return drops the half-built target, whose destructor closes the descriptors it had
// acquired by then.
std::unique_ptr<OutputTarget> OutputTarget::create(const OutputPlace& place, bool streamable, bool named,
                                                   std::string& error)
{
    std::unique_ptr<OutputTarget> target(new OutputTarget);
    target->label = place.name;
    if (place.kind == OutputKind::file) {
        target->pending = PendingFile::create(place.path, error);
        if (!target->pending) return nullptr;
        target->scratchFolder = folderOf(target->pending->destination());
        // The other program opens the file by its path, so our descriptor is closed at once; the
        // PendingFile stays, because finish() commits it.
        if (named) close(target->pending->release());
        return target;
    }
    target->scratchFolder = temporaryFolder();
    // The duplicate, numbered 3 or higher, lets the destructor close it without closing the tool's
    // own standard output, and close-on-exec keeps it from programs started later.
    target->stream = place.standardDescriptor >= 0 ? fcntl(place.standardDescriptor, F_DUPFD_CLOEXEC, 3)
                                                   : open(place.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (target->stream < 0) {
        error = "cannot write " + place.name + ": " + std::strerror(errno);
        return nullptr;
    }
    if (named) {
        // A file of our own for the other program, never renamed anywhere: copied in at the end.
        target->pending = PendingFile::create(target->scratchFolder + "/mistvale-render-scratch", error);
        if (!target->pending) return nullptr;
        close(target->pending->release());
    } else if (!streamable && !seekableAtStart(target->stream)) {
        target->scratch = scratchFile(target->scratchFolder, error);
        if (target->scratch < 0) return nullptr;
    }
    return target;
}

OutputTarget::~OutputTarget()
{
    // A descriptor handed out by descriptor() is not closed here: it belongs to the writer.
    if (scratch >= 0) close(scratch);
    if (stream >= 0) close(stream);
}

int OutputTarget::descriptor(std::string& error)
{
    // For a stream the writer gets a duplicate, so that its close leaves ours open for finish(). A
    // file target hands over the pending file's own descriptor instead.
    const int fd = stream < 0 ? pending->release() : dup(scratch >= 0 ? scratch : stream);
    if (fd < 0) error = "cannot write " + label + ": " + std::strerror(errno);
    return fd;
}

const std::string& OutputTarget::path() const
{
    // Valid only where a pending file exists: for file targets and for named streams.
    return pending->path();
}

bool OutputTarget::finish(std::string& error)
{
    if (stream < 0) return pending->commit(error);
    int from = scratch;
    if (pending) {
        // Closed by the other program's writer; read back by name.
        from = open(pending->path().c_str(), O_RDONLY | O_CLOEXEC);
        if (from < 0) {
            error = "cannot read back " + pending->path() + ": " + std::strerror(errno);
            return false;
        }
    } else if (scratch < 0) {
        return true;  // written straight into the stream
    }
    // The writer's duplicate shares its position with scratch, which is therefore wherever writing
    // stopped; without the rewind the copy would miss what lies before it.
    bool copied = lseek(from, 0, SEEK_SET) == 0;
    if (!copied) error = "cannot read back the render: " + std::string(std::strerror(errno));
    char buffer[1 << 16];
    while (copied) {
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) error = "cannot read back the render: " + std::string(std::strerror(errno));
            // Only a read of 0 bytes, the end of the file, counts as success. A failed write below
            // clears the flag as well and so ends the loop, with part of the render possibly
            // already in the stream.
            copied = n == 0;
            break;
        }
        if (!writeAll(stream, buffer, static_cast<std::size_t>(n))) {
            error = "cannot write " + label + ": " + std::strerror(errno);
            copied = false;
        }
    }
    // Closes only the descriptor opened here by name; scratch is left to the destructor.
    if (from != scratch) close(from);
    return copied;
}

}  // namespace mistvale::tools
