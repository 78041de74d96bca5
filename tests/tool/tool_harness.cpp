/*
 * Starts the render tool as a child process, makes the same render in this process, and compares
 * the two. A run goes through startTool, which forks and execs, while runTool feeds standard
 * input, polls for the end and collects exit status and output from scratch files. Audio for the
 * tests comes from a seeded generator, and WAV bytes are assembled by hand so that the tool's
 * reader meets files libsndfile did not write. The host render must seed the C runtime before it
 * creates its instance, or its samples cannot match those of a fresh process.
 */
#include "tests/tool/tool_harness.h"

#include "tools/render/render_loop.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mistvale::tests {

using namespace tools;

namespace {

// The pointers lead into the strings of `args`, so that vector must stay alive and unchanged until
// execv. The closing null is how execv finds the end.
std::vector<char*> argvOf(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Appends the lowest byte first and drops whatever lies above `bytes`: 0xFFFE in 2 bytes becomes
// FE FF.
void putLe(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

template <typename Sample>
Audio hostRenderOn(HostedEffect& effect, const Audio& in, std::size_t frames, int block)
{
    Stereo<Sample> padded(frames);
    // The smaller count governs: a longer input is cut at `frames`, a shorter one leaves the rest
    // of the padding as it was constructed.
    for (std::size_t i = 0; i < std::min(frames, in.frames()); ++i) {
        padded.left[i] = static_cast<Sample>(in.left[i]);
        padded.right[i] = static_cast<Sample>(in.right[i]);
    }
    const Stereo<Sample> processed = run(effect, padded, {block});
    Audio out;
    out.rate = in.rate;
    out.left.assign(processed.left.begin(), processed.left.end());
    out.right.assign(processed.right.begin(), processed.right.end());
    return out;
}

}  // namespace

// An empty variable counts as unset. The result goes to execv, which does not search PATH, and a
// relative path is resolved after the change to the run's folder.
std::string toolPath()
{
    const char* other = std::getenv("MISTVALE_RENDER_TOOL_UNDER_TEST");
    return other && *other ? other : MISTVALE_RENDER_TOOL;
}

// Returns without waiting: the caller must reap the child and still owns the descriptors it
// passed. The arguments are laid out before the fork, so the child finds them ready in its copy of
// memory.
pid_t startTool(std::vector<std::string> args, int stdoutFd, int stderrFd, const std::vector<std::string>& environment,
                const std::string& folder, int stdinFd, long long fileSizeLimit)
{
    args.insert(args.begin(), toolPath());
    auto argv = argvOf(args);
    const pid_t child = fork();
    if (child == 0) {
        // Without a given descriptor the tool reads end of input at once instead of waiting on the
        // test's own terminal.
        const int input = stdinFd >= 0 ? stdinFd : open("/dev/null", O_RDONLY);
        dup2(input, 0);
        dup2(stdoutFd, 1);
        dup2(stderrFd, 2);
        // putenv keeps the pointer rather than a copy; the string lives in the child's memory
        // until execv, and the parent's environment is untouched.
        for (const auto& setting : environment) putenv(const_cast<char*>(setting.c_str()));
        // _exit skips the exit handlers and stdio buffers inherited from the test process, which
        // would otherwise run or be flushed twice. 127 also reports a failed execv.
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        if (fileSizeLimit >= 0) {
            // An ignored signal stays ignored across execv, so a write past the limit fails with
            // an error the tool can report instead of killing it. The limit also covers captured
            // output, since that goes to regular files.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

ToolRun runTool(const std::vector<std::string>& args, const RunOptions& options)
{
    char outPath[] = "/tmp/mistvale-render-out-XXXXXX";
    char errPath[] = "/tmp/mistvale-render-err-XXXXXX";
    const int out =
        options.output.empty() ? mkstemp(outPath) : open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = mkstemp(errPath);
    int in = options.input.empty() ? -1 : open(options.input.c_str(), O_RDONLY);
    std::thread feeder;
    if (options.piped) {
        std::signal(SIGPIPE, SIG_IGN);  // a tool that stops reading ends the feeding, not the test
        int ends[2];
        // Close-on-exec keeps the write end out of the tool; if the tool held it, its standard
        // input would never end. The copy dup2 puts on descriptor 0 does not carry the flag.
        if (pipe2(ends, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
        in = ends[0];
        // A pipe holds a limited amount, so feeding it from this thread before the tool starts
        // could block forever. The thread has its own copy of the bytes, and closing its end
        // signals end of input.
        feeder = std::thread([fd = ends[1], bytes = *options.piped] {
            for (std::size_t at = 0; at < bytes.size();) {
                const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
                if (n <= 0) break;  // the tool stopped reading
                at += static_cast<std::size_t>(n);
            }
            close(fd);
        });
    }
    const pid_t child = startTool(args, out, err, options.environment, options.folder, in, options.fileSizeLimit);
    // With the parent's read end closed, the tool's exit leaves no reader, so a blocked feeder's
    // write fails and the join below returns.
    if (in >= 0) close(in);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    // WNOHANG returns 0 while the child runs, which leaves room to check the deadline every 2 ms.
    // After a kill, the blocking waitpid fills `status` and leaves no zombie.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the tool did not finish within " << options.timeout.count() << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (feeder.joinable()) feeder.join();
    close(out);
    close(err);
    ToolRun run;
    // An exit code passes through; a tool killed at the deadline gives 128 + 9 = 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The child has been reaped, so the capture is complete. A file named by the caller stays in
    // place and `out` stays empty.
    if (options.output.empty()) {
        run.out = slurp(outPath);
        unlink(outPath);
    }
    run.err = slurp(errPath);
    unlink(errPath);
    return run;
}

ToolRun runTool(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                const std::string& folder)
{
    RunOptions options;
    options.environment = environment;
    options.folder = folder;
    return runTool(args, options);
}

// Counts newline characters: "a\nb\n" gives 2, and a last piece without a newline adds nothing.
std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TempDir::TempDir()
{
    // mkdtemp writes the unique name into this array, so it must be writable.
    char pattern[] = "/tmp/mistvale-render-test-XXXXXX";
    path = mkdtemp(pattern);
}

TempDir::~TempDir()
{
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::set<std::string> TempDir::names() const
{
    std::set<std::string> all;
    for (const auto& entry : fs::directory_iterator(path)) all.insert(entry.path().filename().string());
    return all;
}

// A file that cannot be opened yields an empty string, the same as an empty file.
std::string slurp(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

Audio readAudio(const std::string& path)
{
    Audio a;
    std::string error;
    // Records a failure but does not stop the test; the caller goes on with whatever was read.
    if (!readAudioFile(path, a, error)) ADD_FAILURE() << error;
    return a;
}

void writeFloatFile(const std::string& path, const Audio& a, int format)
{
    std::string error;
    // ASSERT_TRUE returns from this helper only, so the calling test continues after a failed
    // write.
    ASSERT_TRUE(writeAudioFile(path, a, error, format)) << error;
}

std::string wavBytes(const Audio& a, bool extensible)
{
    const int bytesPerSample = extensible ? 4 : 3;
    // Always two channels, whatever `a.channels` says: 100 frames of 24-bit PCM take 100 * 2 * 3 =
    // 600 bytes.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(a.frames() * 2 * bytesPerSample);
    std::string fmt;
    putLe(fmt, extensible ? 0xFFFE : 1, 2);
    putLe(fmt, 2, 2);
    putLe(fmt, static_cast<std::uint32_t>(a.rate), 4);
    putLe(fmt, static_cast<std::uint64_t>(a.rate) * 2 * bytesPerSample, 4);
    putLe(fmt, 2 * bytesPerSample, 2);
    putLe(fmt, 8 * bytesPerSample, 2);
    if (extensible) {
        // Size of the extension that follows: 2 + 4 + 16 bytes.
        putLe(fmt, 22, 2);
        putLe(fmt, 32, 2);   // valid bits
        putLe(fmt, 0x3, 4);  // front left, front right
        // KSDATAFORMAT_SUBTYPE_IEEE_FLOAT
        putLe(fmt, 3, 4);
        // The explicit length is needed because the literal contains zero bytes, at which a plain
        // conversion would stop.
        fmt += std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    }
    std::string data;
    for (std::size_t i = 0; i < a.frames(); ++i) {
        for (double v : {a.left[i], a.right[i]}) {
            if (extensible) {
                const float f = static_cast<float>(v);
                std::uint32_t bits;
                std::memcpy(&bits, &f, 4);
                putLe(data, bits, 4);
            } else {
                // Going through a signed integer keeps two's complement: 0.5 becomes 4194304,
                // bytes 00 00 40, and -0.5 becomes 00 00 C0. Samples must stay below 1.0, whose
                // 0x800000 reads back as -1.0.
                putLe(data, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 8388608.0))), 3);
            }
        }
    }
    std::string out = "RIFF";
    // Counts everything after this field: for 600 bytes of PCM data, 4 + 8 + 16 + 8 + 600 = 636.
    putLe(out, 4 + 8 + fmt.size() + 8 + dataBytes, 4);
    out += "WAVEfmt ";
    putLe(out, fmt.size(), 4);
    out += fmt + "data";
    putLe(out, dataBytes, 4);
    return out + data;
}

std::string streamedWavBytes(const Audio& a, std::uint32_t dataSize)
{
    std::string bytes = wavBytes(a, false);
    std::string riff, data;
    putLe(riff, std::uint64_t{dataSize} + 36, 4);
    putLe(data, dataSize, 4);
    // These offsets hold for the plain PCM header only: the data size sits at 12 + 8 + 16 + 4 =
    // 40. The extensible form has a longer format chunk.
    bytes.replace(4, 4, riff);
    bytes.replace(40, 4, data);
    return bytes;
}

Audio testInput(std::size_t frames, int rate, int channels, double quantum, double level)
{
    Audio a;
    a.rate = rate;
    a.channels = channels;
    SeededRandom random(2024);
    for (std::size_t i = 0; i < frames; ++i) {
        // With 600 frames, frames 200 to 299 are silent.
        const bool silent = i >= frames / 3 && i < frames / 2;
        double v[2];
        for (double& x : v) {
            const double draw = random.uniform();  // drawn in silence too, as the sequence was made
            x = silent ? 0.0 : level * draw;
            if (quantum > 0.0) x = std::round(x / quantum) * quantum;
            // Rounding to float lets a sample pass through a float file or the float path
            // unchanged.
            x = static_cast<float>(x);
        }
        a.left.push_back(v[0]);
        // Mono repeats the left value, yet two draws are made per frame, so the left channel is
        // the same for either channel count.
        a.right.push_back(channels == 2 ? v[1] : v[0]);
    }
    return a;
}

Settings with(std::initializer_list<ChosenValue> values, bool doublePath, int block)
{
    Settings s;
    s.values = withValues(values);
    s.doublePath = doublePath;
    s.block = block;
    return s;
}

Audio hostRender(const Audio& in, std::size_t frames, const Settings& s)
{
    // Must come before newInstance, because the instance takes the runtime's first draws. Rate,
    // block size and values are then set before resume starts processing.
    reseedRuntime(1);
    auto effect = newInstance();
    effect->setSampleRate(static_cast<float>(in.rate));
    effect->setBlockSize(s.block);
    setAll(*effect, s.values);
    effect->resume();
    return s.doublePath ? hostRenderOn<double>(*effect, in, frames, s.block)
                        : hostRenderOn<float>(*effect, in, frames, s.block);
}

void expectSameSamples(const Audio& tool, const Audio& host)
{
    // Equal lengths are required before the loop, which indexes both by the tool's frame count.
    // Samples are compared exactly, with no tolerance.
    ASSERT_EQ(tool.frames(), host.frames());
    std::size_t differ = 0, first = 0;
    for (std::size_t i = 0; i < tool.frames(); ++i) {
        if (tool.left[i] != host.left[i] || tool.right[i] != host.right[i]) {
            if (differ++ == 0) first = i;
        }
    }
    EXPECT_EQ(differ, 0u) << "first difference at frame " << first << " of " << tool.frames();
}

std::vector<std::string> settingArgs(const Settings& s)
{
    std::vector<std::string> args;
    // Must follow the order of kParameters, since one index serves both.
    const char* names[] = {"--replace", "--derez", "--filter", "--wider", "--dry-wet"};
    for (int i = 0; i < kParameterCount; ++i) {
        if (s.values[static_cast<std::size_t>(i)] != kParameters[i].defaultValue) {
            char text[32];
            // Nine significant digits bring back the exact float: 0.1f is written as 0.100000001.
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(s.values[static_cast<std::size_t>(i)]));
            args.insert(args.end(), {names[i], text});
        }
    }
    if (s.doublePath) args.insert(args.end(), {"--precision", "64"});
    if (s.block != 512) args.insert(args.end(), {"--block", std::to_string(s.block)});
    return args;
}

void expectAutomaticTail(const Audio& out, std::size_t inputFrames)
{
    std::size_t lastLoud = 0;
    for (std::size_t i = 0; i < out.frames(); ++i)
        if (std::fabs(out.left[i]) >= kTailThreshold || std::fabs(out.right[i]) >= kTailThreshold) lastLoud = i;
    // At 48000 Hz the hold is 24000 frames, so a last loud frame of 99999 expects 124000, or the
    // input's length if greater. With nothing loud, `lastLoud` stays 0 and the minimum is 24001.
    const auto hold = static_cast<std::size_t>(std::llround(kTailHoldSeconds * out.rate));
    EXPECT_EQ(out.frames(), std::max(inputFrames, lastLoud + 1 + hold));
}

// Reads what arrives on `fd` within `wait`, or until `enough` says stop.
std::string readFor(int fd, std::chrono::milliseconds wait, const std::function<bool(const std::string&)>& enough)
{
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Without O_NONBLOCK a quiet descriptor would hold read past the deadline. The flag stays set
    // after the return.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (std::chrono::steady_clock::now() < deadline && !enough(got)) {
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // End of input and "nothing yet" are treated alike: both sleep and try again until the
        // deadline.
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return got;
}

}  // namespace mistvale::tests
