// Outputs that are not regular files. A FIFO, a character device and the standard output under
// any of its names are written into, as "-" is (through a scratch file for a container that
// cannot be streamed), and stay what they were; a block device, a folder or a socket is refused;
// audio is never sent to a terminal, nor read from one. Only a regular file is ever renamed over.
#include "tests/tool/tool_harness.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mistvale::tests {

namespace {

struct Node {
    mode_t type = 0;  // S_IFIFO, S_IFCHR, ...
    dev_t device = 0;
};

Node nodeOf(const std::string& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return {};
    return {status.st_mode & S_IFMT, status.st_rdev};
}

// Everything a reader of `fd` gets until the writer closes it.
std::string readAll(int fd)
{
    std::string got;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    return got;
}

// A FIFO and a reader waiting on it, as a pipeline's next program would. A hidden second name of
// the FIFO lets `collect` release the reader even if the tool replaced the FIFO by a file.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : path(path), keep(path + ".kept")
    {
        EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
        EXPECT_EQ(link(path.c_str(), keep.c_str()), 0);
        reader = std::thread([this] {
            const int fd = open(this->path.c_str(), O_RDONLY);
            if (fd >= 0) got = readAll(fd);
            if (fd >= 0) close(fd);
        });
    }
    // What the reader got, once the tool has ended.
    std::string collect()
    {
        const int release = open(keep.c_str(), O_WRONLY | O_NONBLOCK);
        if (release >= 0) close(release);
        reader.join();
        unlink(keep.c_str());
        return got;
    }

private:
    const std::string path, keep;
    std::string got;
    std::thread reader;
};

// The tool's run with its standard output into a pipe, and what came through it.
struct PipedRun {
    int status = -1;
    std::string out, err;
};

PipedRun runIntoPipe(const std::vector<std::string>& args, const TempDir& dir)
{
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const std::string errors = dir / "stderr";
    const int errFd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = startTool(args, ends[1], errFd);
    close(ends[1]);
    close(errFd);
    PipedRun run;
    run.out = readAll(ends[0]);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = slurp(errors);
    unlink(errors.c_str());
    return run;
}

class Destinations : public testing::Test {
protected:
    void SetUp() override
    {
        writeFloatFile(dir / "dry.wav", testInput(4410, 44100, 2));
        std::signal(SIGPIPE, SIG_IGN);
    }
    // The render as a file gives it: the bytes every stream must receive.
    std::string fileBytes(const std::string& type)
    {
        const std::string file = dir / ("reference." + type);
        const ToolRun run = runTool({"--tail", "0.1", dir / "dry.wav", file});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string bytes = slurp(file);
        fs::remove(file);
        return bytes;
    }
    TempDir dir;
};

// A FIFO gets the render (a reader waits on it), and stays a FIFO: for WAV and FLAC, which go
// through a scratch file, the bytes a file gets; AU is streamed, with the length left open.
TEST_F(Destinations, AFifoIsWrittenIntoAndStaysAFifo)
{
    for (const std::string type : {"wav", "flac", "au"}) {
        SCOPED_TRACE(type);
        const std::string expected = fileBytes(type);
        const std::string fifo = dir / ("pipe." + type);
        FifoReader reader(fifo);
        const ToolRun run = runTool({"--tail", "0.1", dir / "dry.wav", fifo});
        const std::string got = reader.collect();
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(nodeOf(fifo).type, static_cast<mode_t>(S_IFIFO));
        if (type == "au") {
            ASSERT_EQ(got.size(), expected.size());
            EXPECT_TRUE(got.substr(24) == expected.substr(24)) << "the same samples";
        } else {
            EXPECT_TRUE(got == expected) << got.size() << " bytes through the FIFO, " << expected.size()
                                         << " in a file";
        }
        fs::remove(fifo);
    }
    EXPECT_EQ(dir.names(), std::set<std::string>{"dry.wav"});
}

// The plot, drawn by another program into a file of its own, reaches a FIFO the same way.
TEST_F(Destinations, APlotIsWrittenIntoAFifo)
{
    const std::string fifo = dir / "ir.png";
    FifoReader reader(fifo);
    const ToolRun run = runTool({"--impulse", "--tail", "0.5", "--plot", fifo, dir / "ir.wav"});
    const std::string got = reader.collect();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nodeOf(fifo).type, static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(got.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// A link to /dev/null: the render goes into the device; the link and the device stay as they were.
TEST_F(Destinations, ALinkToDevNullKeepsTheLinkAndTheDevice)
{
    if (geteuid() == 0 && std::getenv("MISTVALE_RENDER_TOOL_UNDER_TEST"))
        GTEST_SKIP() << "as root, an older tool would rename its output over /dev/null itself";
    const Node before = nodeOf("/dev/null");
    ASSERT_EQ(before.type, static_cast<mode_t>(S_IFCHR));
    fs::create_symlink("/dev/null", dir / "wet.wav");
    const ToolRun run = runTool({"--tail", "0.1", dir / "dry.wav", dir / "wet.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_symlink(dir / "wet.wav"));
    EXPECT_EQ(fs::read_symlink(dir / "wet.wav"), "/dev/null");
    const Node after = nodeOf("/dev/null");
    EXPECT_EQ(after.type, before.type);
    EXPECT_EQ(after.device, before.device);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"dry.wav", "wet.wav"}));
}

// As root, a private device node (a null device made in the scratch folder) is written into and
// stays a device: the tool never replaces a device node with a file.
TEST_F(Destinations, APrivateDeviceNodeIsWrittenIntoNotReplaced)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
    const std::string node = dir / "device.wav";
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
    const ToolRun run = runTool({"--tail", "0.1", dir / "dry.wav", node});
    ASSERT_EQ(run.status, 0) << run.err;
    const Node after = nodeOf(node);
    EXPECT_EQ(after.type, static_cast<mode_t>(S_IFCHR));
    EXPECT_EQ(after.device, makedev(1, 3));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"dry.wav", "device.wav"}));
}

// The standard output by its other names, read by another process: the bytes of a file render.
TEST_F(Destinations, TheStandardOutputByAnyNameIsWrittenInto)
{
    const std::string expected = fileBytes("wav");
    fs::create_symlink("/dev/stdout", dir / "out.wav");
    for (const std::string& name :
         std::vector<std::string>{"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", dir / "out.wav"}) {
        SCOPED_TRACE(name);
        const PipedRun run = runIntoPipe({"--type", "wav", "--tail", "0.1", dir / "dry.wav", name}, dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out == expected) << run.out.size() << " bytes piped, " << expected.size() << " in a file";
    }
    EXPECT_TRUE(fs::is_symlink(dir / "out.wav"));
    // A preset too.
    const ToolRun saved = runTool({"--replace", "0.7", "--save-preset", dir / "long.fxp"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const PipedRun run =
        runIntoPipe({"--replace", "0.7", "--preset-name", "long", "--save-preset", "/dev/stdout"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == slurp(dir / "long.fxp"));
}

// What can never take audio is refused in one line and left as it was: a block device (as root,
// a private node), a socket.
TEST_F(Destinations, BlockDevicesAndSocketsAreRefused)
{
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
        const char* message;
    };
    const Case cases[] = {
        {"block.wav",
         [](const std::string& path) {
             return geteuid() == 0 && mknod(path.c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0;
         },
         ": is a block device, which is never written: name a file"},
        {"socket.wav",
         [](const std::string& path) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
             return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         },
         ": is a socket, which is never written: name a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        if (!c.make(path)) {
            std::printf("(%s left out: it cannot be made here)\n", c.name);
            continue;
        }
        const Node before = nodeOf(path);
        const ToolRun run = runTool({"--tail", "0.1", dir / "dry.wav", path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "mistvale-render: " + path + c.message + "\n");
        const Node after = nodeOf(path);
        EXPECT_EQ(after.type, before.type);
        EXPECT_EQ(after.device, before.device);
        fs::remove(path);
    }
    EXPECT_EQ(dir.names(), std::set<std::string>{"dry.wav"});
}

// ---- Terminals ----

// Audio on a terminal, in or out, is refused as a usage error in one line, and nothing reaches
// the terminal.
TEST_F(Destinations, TerminalsAreRefused)
{
    int terminal = -1, side = -1;
    ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    const std::string sideName = ttyname(side);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool stdinIsTerminal, stdoutIsTerminal;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"standard input", {"-", dir / "wet.wav"}, true, false, "the standard input is a terminal"},
        {"standard output", {"--type", "wav", dir / "dry.wav", "-"}, false, true, "the standard output is a terminal"},
        {"stdout by name", {"--type", "wav", dir / "dry.wav", "/dev/stdout"}, false, true, "/dev/stdout is a terminal"},
        {"terminal by name", {"--type", "wav", dir / "dry.wav", sideName}, false, false, sideName + " is a terminal"},
        {"preset to the terminal", {"--save-preset", "-"}, false, true, "the standard output is a terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string errors = dir / "stderr";
        const int errFd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        const pid_t child =
            startTool(c.args, c.stdoutIsTerminal ? side : null, errFd, {}, "", c.stdinIsTerminal ? side : -1);
        close(errFd);
        close(null);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (waitpid(child, &status, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the tool waited on the terminal";
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        const std::string said = slurp(errors);
        EXPECT_EQ(lineCount(said), 1u) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_EQ(readFor(terminal, std::chrono::milliseconds(100), [](const std::string&) { return false; }), "")
            << "written on the terminal";
    }
    close(side);
    close(terminal);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"dry.wav", "stderr"}));
}

}  // namespace

}  // namespace mistvale::tests
