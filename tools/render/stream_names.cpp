/*
 * Decides whether a path stands for a descriptor the process already has, and whether it leads to
 * a terminal. Names are compared as text first, then symbolic links are followed one at a time
 * with the comparison repeated at each step. isTerminal asks that search first and opens the path
 * itself only when no descriptor is named.
 */
#include "tools/render/stream_names.h"

#include "tools/render/safe_output.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mistvale::tools {

namespace {

// N, for "PREFIX" followed by digits alone, else -1.
int numberAfter(const std::string& path, const std::string& prefix)
{
    // At most nine digits, so that the value fits an int and atoi cannot overflow.
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() || path.size() > prefix.size() + 9)
        return -1;
    const std::string digits = path.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::atoi(digits.c_str());
}

// The descriptor one name (not following links) stands for.
int descriptorNamed(const std::string& path)
{
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const std::string& prefix :
         {std::string("/dev/fd/"), std::string("/proc/self/fd/"), std::string("/proc/thread-self/fd/"),
          "/proc/" + std::to_string(getpid()) + "/fd/"}) {
        const int n = numberAfter(path, prefix);
        if (n >= 0) return n;
    }
    return -1;
}

}  // namespace

int standardDescriptor(const std::string& path, int dashMeans)
{
    if (path == "-") return dashMeans;
    std::string at = path;
    // The bound ends a loop of links, which then names no descriptor.
    for (int hops = 0; hops < 40; ++hops) {
        // Compared before the link is read: /proc/self/fd/1 is itself a link, and following it
        // would lead to the open file and lose the number. A link out.wav to /dev/stdout gives -1
        // here on the first hop and 1 on the second.
        const int n = descriptorNamed(at);
        if (n >= 0) return n;
        struct stat status {};
        if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return -1;
        char target[PATH_MAX];
        // readlink adds no terminator, so the string below is built from the length.
        const ssize_t length = readlink(at.c_str(), target, sizeof target - 1);
        if (length <= 0) return -1;
        const std::string next(target, static_cast<std::size_t>(length));
        // A relative target counts from the folder of the link, not from the current one.
        at = next.front() == '/' ? next : folderOf(at) + "/" + next;
    }
    return -1;
}

bool isTerminal(const std::string& path, int dashMeans)
{
    const int standard = standardDescriptor(path, dashMeans);
    if (standard >= 0) return isatty(standard) == 1;
    struct stat status {};
    // Only character devices go on to be opened, so asking about a pipe or a regular file never
    // opens it.
    if (stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return false;
    // Either way of opening it may be the one allowed (another user's terminal takes writes only).
    int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool terminal = isatty(fd) == 1;
    close(fd);
    return terminal;
}

}  // namespace mistvale::tools
