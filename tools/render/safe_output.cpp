/*
 * Runs child processes and ends them cleanly on an interrupt, and holds small helpers for files
 * and PATH. A detached thread waits for the blocked signals; startChild and waitChild keep the set
 * of running children that this thread kills. One mutex guards the set, and the interrupt thread
 * never gives it back, so other threads that start or reap a child then stop there until the
 * process exits.
 */
#include "tools/render/safe_output.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace mistvale::tools {

namespace {

// The running children. The interrupt thread takes the lock for good before it ends them, so that
// none is started meanwhile.
std::mutex childrenLock;
std::set<pid_t> children;

void (*interruptNote)(int) = nullptr;

// Runs as ordinary code in its own thread, not in a signal handler, so it may take locks and call
// functions that are not async-signal-safe. The children are killed and reaped before the pending
// files are removed, so none of them is still running by then.
void takeInterrupts(sigset_t signals)
{
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
    if (interruptNote) interruptNote(signal);
    childrenLock.lock();  // for good: no child is started from here on
    for (pid_t child : children) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    removePendingFilesForGood();
    // SIGINT, which is 2, gives 130. _exit skips static destructors and atexit handlers, which
    // could otherwise run while other threads are still working.
    _exit(128 + signal);
}

sigset_t interruptSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
    return signals;
}

}  // namespace

int scratchFile(const std::string& folder, std::string& error)
{
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Where the file system has no unnamed files: a named one, removed at once.
        std::string pattern = folder + "/.mistvale-render-scratch-XXXXXX";
        // mkstemp writes the chosen name over the X's, so it needs a writable, terminated copy;
        // unlink then reads the name from there.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        fd = mkstemp(buffer.data());
        if (fd >= 0) unlink(buffer.data());
    }
    if (fd < 0) error = "cannot make a scratch file in " + folder + ": " + std::strerror(errno);
    return fd;
}

void handleInterrupts(void (*beforeExit)(int signal))
{
    interruptNote = beforeExit;
    const sigset_t signals = interruptSignals();
    // Blocked before the thread is made, because sigwait needs the signals blocked and a new
    // thread inherits its maker's mask.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(takeInterrupts, signals).detach();
}

std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    const std::string list = path ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= list.size()) {
        const auto colon = list.find(':', at);
        const std::string folder = list.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        // An empty entry in PATH, as in "/usr/bin::/bin", means the current folder.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        struct stat status {};
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    return "";
}

pid_t startChild(const std::string& program, const std::vector<std::string>& arguments, int input, int output,
                 std::string& error)
{
    // `arguments` supplies argv[0] too; `program` is not added. The pointers lead into `args`, and
    // all of it is built before the fork, since another thread may hold the allocator's lock at
    // that moment and the child could then hang on an allocation.
    std::vector<char*> argv;
    std::vector<std::string> args = arguments;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    // Held from the fork to the insert, so that the interrupt thread cannot miss a child just
    // started.
    std::lock_guard<std::mutex> lock(childrenLock);
    const pid_t child = fork();
    if (child == 0) {
        // Ended with this process, even when it is killed outright.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, and then no signal would come; a
        // changed parent shows it.
        if (getppid() != parent) _exit(127);
        sigset_t none;
        sigemptyset(&none);
        // The signal mask survives execve, so without this the program would start with the
        // interrupts blocked. An ignored SIGPIPE would survive too, hence the default below.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        if (dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) _exit(127);
        execve(program.c_str(), argv.data(), environ);
        _exit(127);
    }
    if (child < 0) {
        error = std::string("cannot start ") + program + ": " + std::strerror(errno);
        return -1;
    }
    children.insert(child);
    return child;
}

int waitChild(pid_t child)
{
    int status = 0;
    // Waits without the lock, so that other threads can start children and the interrupt thread
    // can get in meanwhile.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(childrenLock);
    children.erase(child);
    return status;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    // stat follows symbolic links. A path that cannot be examined, such as an output not made yet,
    // counts as different.
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace mistvale::tools
