// mistvale-render driven as a user drives it, as a child process, and its outputs compared sample
// for sample with what the same settings give through our host directly. The child is a fresh
// process, so its one instance takes the C runtime's first draws, as after srand(1).
#include "tests/support/plugin_under_test.h"
#include "tools/decay_analysis.h"
#include "tools/decay_plot.h"
#include "tools/render_loop.h"

#include "dsp/parameters.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <pty.h>
#include <set>
#include <sndfile.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if MISTVALE_HAVE_PNG
#include <png.h>
#endif

namespace fs = std::filesystem;

namespace {

// ---- Running the tool ----

struct ToolRun {
    // Stays at -1 until runTool has reaped the child, a value that neither an exit code nor 128
    // plus a signal can give.
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string with no
// failure of its own, so callers compare the content with what they expect.
std::string slurp(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The pointers lead into the strings of `args`, which must therefore outlive the result and stay
// unchanged while it is in use. execv needs the closing null pointer to find the end of the list.
std::vector<char*> argvOf(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// The tool started with its output on the given descriptors; `environment` holds NAME=value
// settings for it, and a non-empty `folder` is its working directory.
pid_t startTool(std::vector<std::string> args, int stdoutFd, int stderrFd,
                const std::vector<std::string>& environment = {}, const std::string& folder = "")
{
    // The program's own path goes in as argv[0], which execv below also takes as the file to run.
    // It has to be inserted before argvOf takes its pointers, because the insertion moves the
    // strings.
    args.insert(args.begin(), MISTVALE_RENDER_TOOL);
    auto argv = argvOf(args);
    const pid_t child = fork();
    if (child == 0) {
        // The child inherits the parent's open descriptors, so putting these two over 1 and 2 is
        // all the redirection needed. The parent keeps its own copies and closes them itself.
        dup2(stdoutFd, 1);
        dup2(stderrFd, 2);
        // putenv keeps the pointer instead of copying the text. That holds here because the
        // strings live on in the child's copy of memory until execv hands the environment to the
        // new program.
        for (const auto& setting : environment) putenv(const_cast<char*>(setting.c_str()));
        // Done in the child, so the test process keeps its own working directory. It also comes
        // before execv, so a relative tool path would be looked up from `folder`.
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        execv(argv[0], argv.data());
        // Reached only when execv fails; 127 is the shell's code for a command that could not be
        // run. _exit leaves out the exit handlers and stdio flushing that belong to the test
        // process this child was copied from.
        _exit(127);
    }
    return child;
}

// Runs the tool to its end and collects what it printed. The output goes to temporary files and
// not to pipes, so a child that prints a lot cannot block on a full pipe while the parent sits in
// waitpid.
ToolRun runTool(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                const std::string& folder = "")
{
    // mkstemp writes the chosen name over the X's, so these have to be writable arrays; the same
    // arrays then serve to read and unlink the files.
    char outPath[] = "/tmp/mistvale-render-out-XXXXXX";
    char errPath[] = "/tmp/mistvale-render-err-XXXXXX";
    const int out = mkstemp(outPath), err = mkstemp(errPath);
    const pid_t child = startTool(args, out, err, environment, folder);
    int status = 0;
    waitpid(child, &status, 0);
    close(out);
    close(err);
    ToolRun run;
    // A normal exit keeps its code, while a death by signal becomes 128 plus the signal's number:
    // a crash with SIGSEGV (11) gives 139. The refusal tests rely on this to tell an orderly error
    // from a crash.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The files are opened afresh by name, which reads them from the start wherever the child's
    // writing left the shared file offset. They must be read before the unlink calls below.
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    unlink(outPath);
    unlink(errPath);
    return run;
}

// A fresh folder for one test, removed with everything in it when the object goes out of scope,
// also after a failed ASSERT. Pass it by reference: the destructor of a copy would delete the
// folder under the original.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/mistvale-render-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path); }
    // Plain joining with no tidying of the path, so that a name such as "sub/../dry.wav" reaches
    // the tool exactly as written.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // Names of the files and subfolders directly inside, without their paths. As a sorted set it
    // can be compared with a literal list, which is how the tests detect leftover or missing
    // files.
    std::set<std::string> names() const
    {
        std::set<std::string> all;
        for (const auto& entry : fs::directory_iterator(path)) all.insert(entry.path().filename().string());
        return all;
    }
    std::string path;
};

// The temporary stream is closed at the end of the statement, so the file is complete on disk
// before the tool is started on it.
void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// ---- Audio files ----

struct Audio {
    int rate = 44100;
    int channels = 2;
    // Both vectors must have the same length, since frames() looks at `left` alone. Mono material
    // is held as the same samples in both.
    std::vector<double> left, right;
    std::size_t frames() const { return left.size(); }
};

// Reads any file libsndfile knows as doubles, with integer formats scaled to the range -1 to 1. A
// file that cannot be opened is recorded as a test failure and gives an Audio without frames, so
// the calling test carries on.
Audio readAudio(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    Audio a;
    if (!file) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return a;
    }
    a.rate = info.samplerate;
    a.channels = info.channels;
    std::vector<double> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_double(file, interleaved.data(), info.frames);
    sf_close(file);
    for (sf_count_t i = 0; i < info.frames; ++i) {
        a.left.push_back(interleaved[static_cast<std::size_t>(i * info.channels)]);
        // The right side comes from the last channel of the frame: index 2i + 1 for stereo, and
        // index i again for mono, where both sides become equal.
        a.right.push_back(interleaved[static_cast<std::size_t>(i * info.channels + info.channels - 1)]);
    }
    return a;
}

// Writes 32-bit float WAV unless another libsndfile format is given, in which case the library
// converts the floats. The ASSERT leaves this function alone, not the calling test.
void writeFloatFile(const std::string& path, const Audio& a, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
    SF_INFO info{};
    info.samplerate = a.rate;
    info.channels = a.channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> interleaved;
    for (std::size_t i = 0; i < a.frames(); ++i) {
        interleaved.push_back(static_cast<float>(a.left[i]));
        // A mono file takes the left samples alone; the interleaved data must hold exactly
        // `channels` values per frame for the write below.
        if (a.channels == 2) interleaved.push_back(static_cast<float>(a.right[i]));
    }
    sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(a.frames()));
    sf_close(file);
}

// Appends the lowest `bytes` bytes of the value, least significant first, and drops the rest:
// 0xFFFE in two bytes becomes FE FF. The dropping is what turns a sign-extended 32-bit value into
// a 24-bit sample.
void putLe(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

// Two WAV forms written byte by byte, independently of libsndfile: 24-bit PCM, and 32-bit float
// in a WAVE_FORMAT_EXTENSIBLE header.
std::string wavBytes(const Audio& a, bool extensible)
{
    // The layout is fixed at two channels, whatever `a.channels` says. A frame takes 6 or 8 bytes,
    // an even number, so the data chunk needs no padding byte.
    const int bytesPerSample = extensible ? 4 : 3;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(a.frames() * 2 * bytesPerSample);
    std::string fmt;
    // The format tag: 1 is plain PCM, and 0xFFFE says that the real format stands in the GUID
    // further on.
    putLe(fmt, extensible ? 0xFFFE : 1, 2);
    putLe(fmt, 2, 2);
    putLe(fmt, static_cast<std::uint32_t>(a.rate), 4);
    // Bytes per second, then bytes per frame, then bits per sample. For 24-bit stereo at 44100 Hz
    // these are 264600, 6 and 24.
    putLe(fmt, static_cast<std::uint64_t>(a.rate) * 2 * bytesPerSample, 4);
    putLe(fmt, 2 * bytesPerSample, 2);
    putLe(fmt, 8 * bytesPerSample, 2);
    if (extensible) {
        // The size of the extension that follows: 2 bytes of valid bits, 4 of speaker mask and 16
        // of GUID make 22.
        putLe(fmt, 22, 2);
        putLe(fmt, 32, 2);   // valid bits
        putLe(fmt, 0x3, 4);  // front left, front right
        // KSDATAFORMAT_SUBTYPE_IEEE_FLOAT
        putLe(fmt, 3, 4);
        // The remaining 12 bytes of the GUID. The length is given explicitly because the literal
        // contains zero bytes, at which an ordinary conversion to a string would stop.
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
                // Full scale is 2 to the power 23. A sample of -0.25 becomes -2097152, or
                // 0xFFE00000 in 32 bits, of which putLe writes 00 00 E0. Input already on the
                // 1/8388608 grid is stored without any rounding.
                putLe(data, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 8388608.0))), 3);
            }
        }
    }
    std::string out = "RIFF";
    // The RIFF size counts everything after itself: "WAVE", the fmt chunk with its 8-byte header,
    // and the data chunk with its own. With the 16-byte PCM fmt that is 36 plus the data bytes,
    // with the extensible one 60 plus the data bytes.
    putLe(out, 4 + 8 + fmt.size() + 8 + dataBytes, 4);
    out += "WAVEfmt ";
    putLe(out, fmt.size(), 4);
    out += fmt + "data";
    putLe(out, dataBytes, 4);
    return out + data;
}

// Noise with a stretch of exact silence in the middle, where the plug-in's input guard draws on
// its noise states: only equal seeds give equal output there. `quantum` rounds to a grid.
Audio testInput(std::size_t frames, int rate, int channels, double quantum = 0.0)
{
    // The result depends on the arguments alone, so a test can write it to a file for the tool and
    // hand the very same samples to hostRender.
    Audio a;
    a.rate = rate;
    a.channels = channels;
    std::uint32_t lcg = 2024;
    for (std::size_t i = 0; i < frames; ++i) {
        // The silence runs from a third of the length up to the half: of 13230 frames, frames 4410
        // to 6614 are exactly zero.
        const bool silent = i >= frames / 3 && i < frames / 2;
        double v[2];
        for (double& x : v) {
            // The generator steps for both channels in each frame, also in the silence and for
            // mono. The left channel of a mono input is therefore the same as that of a stereo
            // one.
            lcg = lcg * 1664525u + 1013904223u;
            // The upper 24 bits, 0 to 16777215, are mapped to -1 up to just below 1 and then
            // scaled to a peak of 0.3.
            x = silent ? 0.0 : 0.3 * ((lcg >> 8) / 8388608.0 - 1.0);
            if (quantum > 0.0) x = std::round(x / quantum) * quantum;
            // Rounded to float, so that a float file stores the value exactly and the tool and the
            // host start from identical samples. Values on the 16-bit or 24-bit grid at this level
            // fit a float and are not changed by it.
            x = static_cast<float>(x);
        }
        a.left.push_back(v[0]);
        a.right.push_back(channels == 2 ? v[1] : v[0]);
    }
    return a;
}

// ---- The same render through the host library ----

struct Settings {
    ParameterValues values = kDefaultParameterValues;
    bool doublePath = false;
    // The same 512 stands in settingArgs, which leaves out --block for it. Change both together,
    // or the tool and the host render with different blocks.
    int block = 512;
};

// The input's frames, then silence up to `frames`, through `effect` on the `Sample` path.
template <typename Sample>
Audio hostRenderOn(HostedEffect& effect, const Audio& in, std::size_t frames, int block)
{
    Stereo<Sample> padded(frames);
    // The smaller of the two lengths bounds the copy, so an input longer than `frames` is cut and
    // a shorter one leaves the rest of the buffer as the tail.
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

// The reference render: `frames` is the total length with the tail, and the tests pass the length
// the tool is expected to give or has given.
Audio hostRender(const Audio& in, std::size_t frames, const Settings& s)
{
    // Must come before newInstance(), because the instance draws its noise seeds as it is made. A
    // fresh process starts as after srand(1), so both sides draw the same seeds; without this the
    // silent stretch of the input would differ.
    reseedRuntime(1);
    auto effect = newInstance();
    effect->setSampleRate(static_cast<float>(in.rate));
    effect->setBlockSize(s.block);
    setAll(*effect, s.values);
    effect->resume();
    return s.doublePath ? hostRenderOn<double>(*effect, in, frames, s.block)
                        : hostRenderOn<float>(*effect, in, frames, s.block);
}

// Equality is exact, with no tolerance. The differences are counted and reported as one failure
// with the first frame, which is more use than one message for each sample.
void expectSameSamples(const Audio& tool, const Audio& host)
{
    // An ASSERT, because the loop below indexes both renders by the tool's frame count.
    ASSERT_EQ(tool.frames(), host.frames());
    std::size_t differ = 0, first = 0;
    for (std::size_t i = 0; i < tool.frames(); ++i) {
        if (tool.left[i] != host.left[i] || tool.right[i] != host.right[i]) {
            if (differ++ == 0) first = i;
        }
    }
    EXPECT_EQ(differ, 0u) << "first difference at frame " << first << " of " << tool.frames();
}

// Turns settings into command-line options, passing just those that depart from the defaults. A
// case that leaves a value alone thereby also checks that the tool's own default is the same as
// the host's.
std::vector<std::string> settingArgs(const Settings& s)
{
    std::vector<std::string> args;
    // The order must follow the parameter indices: entry i names the option for values[i], and the
    // tests address parameters by these numbers, such as 3 for --wider.
    const char* names[] = {"--replace", "--derez", "--filter", "--wider", "--dry-wet"};
    for (int i = 0; i < kParameterCount; ++i) {
        if (s.values[static_cast<std::size_t>(i)] != kParameters[i].defaultValue) {
            char text[32];
            // Nine significant digits are enough to bring any float back bit for bit: 0.3f goes
            // out as 0.300000012. With fewer, the tool could render with a neighbouring value and
            // the sample comparison would fail.
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(s.values[static_cast<std::size_t>(i)]));
            args.insert(args.end(), {names[i], text});
        }
    }
    if (s.doublePath) args.insert(args.end(), {"--precision", "64"});
    if (s.block != 512) args.insert(args.end(), {"--block", std::to_string(s.block)});
    return args;
}

// The automatic tail: the output ends half a second after its last frame at or above -96 dBFS.
void expectAutomaticTail(const Audio& out, std::size_t inputFrames)
{
    // Stays 0 when no frame reaches the threshold, so a silent render is expected to last at least
    // one frame plus the hold.
    std::size_t lastLoud = 0;
    for (std::size_t i = 0; i < out.frames(); ++i)
        if (std::fabs(out.left[i]) >= kTailThreshold || std::fabs(out.right[i]) >= kTailThreshold) lastLoud = i;
    const auto hold = static_cast<std::size_t>(std::llround(kTailHoldSeconds * out.rate));
    // With half a second of hold at 44100 Hz, 22050 frames, a last loud frame at index 20000 gives
    // 20000 + 1 + 22050 = 42051 frames. The output may not be shorter than the input, even when
    // the input ends in a long silence.
    EXPECT_EQ(out.frames(), std::max(inputFrames, lastLoud + 1 + hold));
}

// ---- Rendering files ----

enum class InputKind { stereoFloat, monoFloat, pcm24, extensibleFloat, flac16, aiffOutput };

struct FileCase {
    // Also becomes the name of the generated test, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    InputKind kind;
    int rate;
    Settings settings;
    double tail;  // below 0: automatic
    // The value for --bits, or null to leave the option out. The cases on the double path ask for
    // "double", so that the file's own rounding does not enter into the comparison.
    const char* bits;
};

// Defaults with a few parameters replaced, each given as an index and a value: {{0, 0.3f}, {3,
// 0.5f}} sets --replace and --wider and leaves the other three alone.
Settings with(std::initializer_list<std::pair<int, float>> values, bool doublePath = false, int block = 512)
{
    Settings s;
    for (auto [i, v] : values) s.values[static_cast<std::size_t>(i)] = v;
    s.doublePath = doublePath;
    s.block = block;
    return s;
}

// GoogleTest finds this by the argument's type and prints the case's name with a failure; without
// it the raw bytes of the struct would be shown.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderFile : public testing::TestWithParam<FileCase> {};

TEST_P(RenderFile, EqualsTheHostRenderSampleForSample)
{
    const FileCase& c = GetParam();
    TempDir dir;
    // Three tenths of a second, 13230 frames at 44100 Hz. The multiplication has to come before
    // the division, since 3 / 10 in integers is 0.
    const std::size_t inputFrames = static_cast<std::size_t>(c.rate) * 3 / 10;
    Audio in;
    std::string input = dir / "dry.wav";
    switch (c.kind) {
    case InputKind::stereoFloat:
    case InputKind::aiffOutput:
        in = testInput(inputFrames, c.rate, 2);
        // The AIFF case shares this input, as only its output file is of another kind.
        writeFloatFile(input, in);
        break;
    case InputKind::monoFloat:
        in = testInput(inputFrames, c.rate, 1);
        writeFloatFile(input, in);
        break;
    case InputKind::pcm24:
        in = testInput(inputFrames, c.rate, 2, 1.0 / 8388608.0);
        // These bytes come from wavBytes, so the tool's reader is checked against a file that
        // libsndfile did not write itself.
        writeText(input, wavBytes(in, false));
        break;
    case InputKind::extensibleFloat:
        in = testInput(inputFrames, c.rate, 2);
        writeText(input, wavBytes(in, true));
        break;
    case InputKind::flac16:
        in = testInput(inputFrames, c.rate, 2, 1.0 / 32768.0);
        input = dir / "dry.flac";
        // The samples lie on the 1/32768 grid, so storing them in 16 bits loses nothing and the
        // host can be given `in` as it stands.
        writeFloatFile(input, in, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        break;
    }
    // The container follows from the name's extension; no option is passed for it.
    const std::string output = dir / (c.kind == InputKind::aiffOutput ? "wet.aiff" : "wet.wav");
    auto args = settingArgs(c.settings);
    // A tail of 0 is passed on as a real request for no tail, while a negative one leaves out the
    // option and so selects the automatic tail.
    if (c.tail >= 0.0) args.insert(args.end(), {"--tail", std::to_string(c.tail)});
    if (c.bits) args.insert(args.end(), {"--bits", c.bits});
    args.insert(args.end(), {input, output});
    const ToolRun run = runTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The child's stderr is a file here, not a terminal, so a successful render is expected to
    // print nothing on it, not even progress.
    EXPECT_EQ(run.err, "");

    const Audio out = readAudio(output);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.rate, c.rate);
    // A fixed tail gives an exact length: 0.25 s at 44100 Hz adds 11025 frames to 13230, making
    // 24255.
    if (c.tail >= 0.0)
        EXPECT_EQ(out.frames(), inputFrames + static_cast<std::size_t>(std::llround(c.tail * c.rate)));
    else
        expectAutomaticTail(out, inputFrames);
    // The host renders as many frames as the tool wrote, so the tail is compared as well. The
    // length itself has been checked just above, since this comparison could not notice a wrong
    // one.
    expectSameSamples(out, hostRender(in, out.frames(), c.settings));
    // Input and output must be the only files left, which shows that the temporary file of the
    // render is gone.
    EXPECT_EQ(dir.names(),
              (std::set<std::string>{fs::path(input).filename().string(), fs::path(output).filename().string()}));
}

// Each case varies one side of the path: file format, rate, precision, block or tail. A block of
// 77 makes the 13230 input frames end 63 frames into a block, and one of 1000 leaves 640 of the
// 17640 rendered frames for the last.
INSTANTIATE_TEST_SUITE_P(
    Files, RenderFile,
    testing::Values(
        FileCase{"stereo_defaults_automatic_tail", InputKind::stereoFloat, 44100, Settings{}, -1.0, nullptr},
        FileCase{"double_path", InputKind::stereoFloat, 44100, with({{0, 0.3f}, {3, 0.5f}}, true, 77), 0.25, "double"},
        FileCase{"mono_feeds_both_inputs", InputKind::monoFloat, 48000, with({{4, 0.5f}, {3, 0.25f}}), 1.0, nullptr},
        FileCase{"pcm_24_bit", InputKind::pcm24, 44100, with({{1, 0.6f}}), 0.5, nullptr},
        FileCase{"extensible_float", InputKind::extensibleFloat, 96000, with({{2, 0.4f}}, true), 0.0, "double"},
        FileCase{"flac_16_bit", InputKind::flac16, 44100, with({{0, 0.4f}}), 0.2, nullptr},
        FileCase{"aiff_output", InputKind::aiffOutput, 44100, with({{0, 0.2f}}, false, 1000), 0.1, nullptr}),
    [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

TEST(RenderSignal, ImpulseResponseEqualsTheHostsAndItsTableItsAnalysis)
{
    TempDir dir;
    const ToolRun run = runTool(
        {"--impulse", "--rate", "48000", "--replace", "0.3", "--precision", "64", "--bits", "double", dir / "ir.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio out = readAudio(dir / "ir.wav");
    Audio impulse;
    impulse.rate = 48000;
    // A single frame of 1.0 on both sides; hostRenderOn fills up the rest of the requested length,
    // which gives the host the same impulse as --impulse.
    impulse.left = impulse.right = {1.0};
    expectAutomaticTail(out, 1);
    const Audio host = hostRender(impulse, out.frames(), with({{0, 0.3f}}, true));
    expectSameSamples(out, host);

    // The table shows the decay times of the host's own response.
    const DecayAnalysis left = analyseDecay(host.left, 48000.0), right = analyseDecay(host.right, 48000.0);
    // The seconds are worth comparing only if a T30 could be fitted for both channels, so the test
    // stops here otherwise.
    ASSERT_TRUE(left.t30.valid && right.t30.valid);
    char row[64];
    // The tool's table must print its times in this same form, three decimals and " s", for the
    // search to find them.
    std::snprintf(row, sizeof row, "%.3f s", left.t30.seconds);
    EXPECT_NE(run.out.find(row), std::string::npos) << run.out;
    std::snprintf(row, sizeof row, "%.3f s", right.t30.seconds);
    EXPECT_NE(run.out.find(row), std::string::npos) << run.out;
    for (const char* band : {"125 Hz", "250 Hz", "500 Hz", "1 kHz", "2 kHz", "4 kHz", "8 kHz", "EDT", "T20", "T30"})
        EXPECT_NE(run.out.find(band), std::string::npos) << band;
}

TEST(RenderSignal, FixedTailAfterAGeneratedSignal)
{
    TempDir dir;
    const ToolRun run =
        runTool({"--signal", "silence", "--seconds", "0.5", "--rate", "24000", "--tail", "0.25", dir / "s.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio out = readAudio(dir / "s.wav");
    EXPECT_EQ(out.rate, 24000);
    // 0.5 s of signal and 0.25 s of tail at 24000 Hz are 12000 + 6000 frames. The signal is
    // silent, so the count also shows that silence is not trimmed.
    EXPECT_EQ(out.frames(), 18000u);
}

// ---- Presets ----

std::vector<unsigned char> bytesOf(const std::string& path)
{
    const std::string text = slurp(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Reads four bytes with the most significant first, the order of preset files. There is no bounds
// check, so the caller has to establish the size beforehand. The bytes must be unsigned, or values
// from 0x80 up would be sign-extended.
std::uint32_t big(const std::vector<unsigned char>& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// The counterpart of big(). It also writes four-character codes given as numbers: 0x6D73616C comes
// out as "msal".
void putBig(std::string& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(v >> s);
}

// An 'FxCk' preset built by hand: the parameters as big-endian floats.
std::string parameterPreset(const ParameterValues& values, std::uint32_t id = 0x6D73616C)
{
    std::string p = "CcnK";
    // The size field leaves out the code and the field itself, 8 bytes in all. The header is 56
    // bytes long, so 48 remain, and five parameters of 4 bytes bring the value to 68 in a file of
    // 76.
    putBig(p, 48 + 4 * kParameterCount);
    p += "FxCk";
    putBig(p, 1);
    putBig(p, id);
    putBig(p, 1000);
    putBig(p, kParameterCount);
    // The name field has a fixed width of 28 bytes; the 9 characters are filled up with 19 zeros.
    p += std::string("Hand made").append(28 - 9, '\0');
    for (float v : values) {
        std::uint32_t bits;
        // Copies the float's bit pattern into an integer, so that putBig can write it in the
        // file's byte order whatever the machine's own is.
        std::memcpy(&bits, &v, 4);
        putBig(p, bits);
    }
    return p;
}

TEST(Presets, SavedPresetIsTheHostsChunkAndReproducesTheSettings)
{
    TempDir dir;
    const Settings s = with({{0, 0.3f}, {1, 0.8125f}, {3, 0.7f}, {4, 0.6f}});
    auto args = settingArgs(s);
    // No input or output is named: saving a preset is a job of its own, and the folder must hold
    // nothing but the preset afterwards.
    args.insert(args.end(), {"--save-preset", dir / "p.fxp"});
    ToolRun run = runTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.names(), std::set<std::string>{"p.fxp"});

    auto effect = newInstance();
    setAll(*effect, s.values);
    // The reference chunk comes from an instance with the same settings; `true` asks for the chunk
    // of the single program, not of the whole bank.
    const auto chunk = effect->chunk(true);
    const auto p = bytesOf(dir / "p.fxp");
    // The header of a chunk preset takes 60 bytes: 56 as in the parameter form and 4 for the
    // chunk's size. This is an ASSERT because the checks below read at fixed offsets.
    ASSERT_EQ(p.size(), 60 + chunk.size());
    EXPECT_EQ(std::string(p.begin(), p.begin() + 4), "CcnK");
    EXPECT_EQ(big(p, 4), p.size() - 8);
    EXPECT_EQ(std::string(p.begin() + 8, p.begin() + 12), "FPCh");
    EXPECT_EQ(big(p, 12), 1u);
    EXPECT_EQ(std::string(p.begin() + 16, p.begin() + 20), "msal");
    EXPECT_EQ(big(p, 20), static_cast<std::uint32_t>(effect->record().version));
    EXPECT_EQ(big(p, 24), static_cast<std::uint32_t>(kParameterCount));
    // "Default" has 7 characters, and 21 zeros fill the field up to its 28 bytes.
    EXPECT_EQ(std::string(p.begin() + 28, p.begin() + 56), std::string("Default").append(21, '\0'));
    EXPECT_EQ(big(p, 56), chunk.size());
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), p.begin() + 60));

    // Loading it gives the same render as the settings themselves; a setting given as well wins.
    Audio in = testInput(4410, 44100, 2);
    writeFloatFile(dir / "dry.wav", in);
    run = runTool({"--preset", dir / "p.fxp", "--tail", "0.2", dir / "dry.wav", dir / "a.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The tail of 0.2 s at 44100 Hz is 8820 frames, on top of the 4410 of the input.
    expectSameSamples(readAudio(dir / "a.wav"), hostRender(in, 4410 + 8820, s));
    run = runTool({"--preset", dir / "p.fxp", "--wider", "0.1", "--tail", "0.2", dir / "dry.wav", dir / "b.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    Settings overridden = s;
    // Index 3 is --wider, the option given next to the preset; the other values must still come
    // from the preset.
    overridden.values[3] = 0.1f;
    expectSameSamples(readAudio(dir / "b.wav"), hostRender(in, 4410 + 8820, overridden));
}

TEST(Presets, HandMadeParameterPresetLoads)
{
    TempDir dir;
    const Settings s = with({{0, 0.25f}, {2, 0.5f}, {3, 1.0f}});
    // This goes through the other preset form, with plain parameter values in place of a chunk.
    // All five are in the file, including those at their defaults.
    writeText(dir / "p.fxp", parameterPreset(s.values));
    Audio in = testInput(4410, 44100, 2);
    writeFloatFile(dir / "dry.wav", in);
    const ToolRun run = runTool({"--preset", dir / "p.fxp", "--tail", "0.1", dir / "dry.wav", dir / "wet.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    expectSameSamples(readAudio(dir / "wet.wav"), hostRender(in, 4410 + 4410, s));
}

struct BadPreset {
    const char* name;
    // Called when the test runs, so the table holds recipes and not finished byte strings.
    std::function<std::string()> bytes;
    const char* message;
};

void PrintTo(const BadPreset& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedPreset : public testing::TestWithParam<BadPreset> {};

TEST_P(RefusedPreset, GivesItsMessageAndWritesNothing)
{
    TempDir dir;
    writeText(dir / "p.fxp", GetParam().bytes());
    const ToolRun run = runTool({"--preset", dir / "p.fxp", "--impulse", dir / "ir.wav"});
    EXPECT_EQ(run.status, 1);
    // Exactly one newline: the error is a single line, with no usage text or second message after
    // it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // The preset put there by the test is the one file left, so ir.wav was not begun, or was
    // cleared away again.
    EXPECT_EQ(dir.names(), std::set<std::string>{"p.fxp"});
}

// Values well inside the range, so that a refusal comes from what the case alters and not from the
// parameters.
const ParameterValues kSomeValues = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};

// The cases start from a sound 76-byte preset where they can. Cut to 60 bytes it keeps one of five
// values, and cut to 20 it ends inside the header. A byte size of 0x30, 48 in place of 68, leaves
// no room for the values, and a count of 4 contradicts the 68. The replacements give their length
// because the literals hold zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Presets, RefusedPreset,
    testing::Values(
        BadPreset{"another_plugin", [] { return parameterPreset(kSomeValues, 0x41424344); },
                  "is for the plug-in 'ABCD', not 'msal'"},
        BadPreset{"truncated", [] { return parameterPreset(kSomeValues).substr(0, 60); }, "the preset is truncated"},
        BadPreset{"header_only", [] { return parameterPreset(kSomeValues).substr(0, 20); }, "the preset is truncated"},
        BadPreset{"byte_size_too_small", [] { return parameterPreset(kSomeValues).replace(4, 4, "\0\0\0\x30", 4); },
                  "sizes disagree"},
        BadPreset{"parameter_count_disagrees",
                  [] { return parameterPreset(kSomeValues).replace(24, 4, "\0\0\0\x04", 4); }, "sizes disagree"},
        BadPreset{"chunk_size_disagrees",
                  [] {
                      std::string p = "CcnK";
                      // The correct size for this file, 80 bytes less the first 8. The chunk size
                      // further down is thus the one field that disagrees.
                      putBig(p, 52 + 20);
                      p += "FPCh";
                      putBig(p, 1);
                      p += "msal";
                      putBig(p, 1000);
                      putBig(p, 5);
                      p += std::string(28, '\0');
                      putBig(p, 24);  // but 20 bytes follow
                      return p + std::string(20, '\0');
                  },
                  "sizes disagree"},
        BadPreset{"not_a_preset", [] { return std::string("RIFF....WAVE"); }, "not a VST preset"},
        BadPreset{"value_out_of_range",
                  [] {
                      // Only index 1 is out of range, and the message has to name that index.
                      const ParameterValues values = {0.5f, 2.0f, 0.5f, 0.5f, 0.5f};
                      return parameterPreset(values);
                  },
                  "parameter 1 is 2.000000, outside 0 to 1"}),
    [](const testing::TestParamInfo<BadPreset>& info) { return info.param.name; });

// ---- Bad input ----

struct BadInput {
    const char* name;
    // May be null when the case needs nothing besides dry.wav and wet.wav, which the test makes
    // for all of them.
    std::function<void(const TempDir&)> prepare;  // besides an existing wet.wav
    std::vector<std::string> args;                // "@" starts a path inside the folder
    const char* message;
};

void PrintTo(const BadInput& c, std::ostream* os)
{
    *os << c.name;
}

class Refused : public testing::TestWithParam<BadInput> {};

TEST_P(Refused, GivesOneLineAndLeavesTheOldOutput)
{
    const BadInput& c = GetParam();
    // Permission bits do not stop root, so under root the file would open and the expected message
    // would not come.
    if (std::string(c.name) == "unreadable_input" && geteuid() == 0) GTEST_SKIP() << "root reads any file";
    TempDir dir;
    writeText(dir / "wet.wav", "the old output");
    Audio in = testInput(441, 44100, 2);
    writeFloatFile(dir / "dry.wav", in);
    if (c.prepare) c.prepare(dir);
    // Taken after `prepare`, so the files and folders of the case itself count as already there.
    const auto before = dir.names();
    std::vector<std::string> args;
    // Swaps the leading "@" for the folder: "@sub/../dry.wav" becomes the folder's path followed
    // by "/sub/../dry.wav". Other arguments pass unchanged.
    for (const auto& a : c.args) args.push_back(a[0] == '@' ? dir / a.substr(1) : a);
    const ToolRun run = runTool(args);
    EXPECT_NE(run.status, 0);
    EXPECT_LT(run.status, 128) << "died of a signal";
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // A reverse search limited to position 0 asks whether the text begins with this prefix.
    EXPECT_EQ(run.err.rfind("mistvale-render: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Together with the next check this holds the tool to its promise on failure: no new file,
    // none removed, and the earlier output still there with its old content.
    EXPECT_EQ(dir.names(), before);
    EXPECT_EQ(slurp(dir / "wet.wav"), "the old output");
}

// Exists beside writeFloatFile because that one writes one or two channels, and a case needs
// three. The content is 441 frames at a constant 0.25.
void makeAudio(const std::string& path, int channels)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> samples(441 * static_cast<std::size_t>(channels), 0.25f);
    sf_writef_float(file, samples.data(), 441);
    sf_close(file);
}

// Each case breaks one thing and names a piece of the message that must come. The four "is the
// input itself" cases reach dry.wav by the same path, a detour, a symbolic link and a hard link,
// so comparing the path texts would not be enough to pass them.
INSTANTIATE_TEST_SUITE_P(
    BadInput, Refused,
    testing::Values(
        BadInput{"missing_input", nullptr, {"@nothing.wav", "@wet.wav"}, "No such file"},
        BadInput{"unreadable_input",
                 [](const TempDir& d) {
                     writeText(d / "locked.wav", "RIFF");
                     // With no permission bits set the file cannot be opened, yet TempDir can
                     // still remove it, since deletion depends on the rights of the folder.
                     chmod((d / "locked.wav").c_str(), 0);
                 },
                 {"@locked.wav", "@wet.wav"},
                 "Permission denied"},
        BadInput{"folder_as_input",
                 [](const TempDir& d) { fs::create_directory(d / "sub"); },
                 {"@sub", "@wet.wav"},
                 "is a folder"},
        BadInput{"empty_input",
                 [](const TempDir& d) { writeText(d / "empty.wav", ""); },
                 {"@empty.wav", "@wet.wav"},
                 "is empty"},
        BadInput{"text_input",
                 [](const TempDir& d) { writeText(d / "notes.wav", "not audio at all\n"); },
                 {"@notes.wav", "@wet.wav"},
                 "not an audio file"},
        BadInput{"no_frames",
                 [](const TempDir& d) {
                     SF_INFO info{44100 * 0, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, 0};
                     // Opened and closed at once, which leaves a valid WAV header with no samples
                     // behind it, unlike the file of zero bytes in "empty_input".
                     sf_close(sf_open((d / "none.wav").c_str(), SFM_WRITE, &info));
                 },
                 {"@none.wav", "@wet.wav"},
                 "holds no audio frames"},
        BadInput{"three_channels",
                 [](const TempDir& d) { makeAudio(d / "three.wav", 3); },
                 {"@three.wav", "@wet.wav"},
                 "has 3 channels"},
        BadInput{"output_is_input", nullptr, {"@dry.wav", "@dry.wav"}, "is the input itself"},
        BadInput{"output_is_input_by_another_path",
                 [](const TempDir& d) { fs::create_directory(d / "sub"); },
                 {"@dry.wav", "@sub/../dry.wav"},
                 "is the input itself"},
        BadInput{"output_is_a_link_to_the_input",
                 [](const TempDir& d) { fs::create_symlink(d / "dry.wav", d / "link.wav"); },
                 {"@dry.wav", "@link.wav"},
                 "is the input itself"},
        BadInput{"output_is_a_hard_link_to_the_input",
                 [](const TempDir& d) { fs::create_hard_link(d / "dry.wav", d / "hard.wav"); },
                 {"@dry.wav", "@hard.wav"},
                 "is the input itself"},
        BadInput{"value_above_range",
                 nullptr,
                 {"--replace", "1.5", "@dry.wav", "@wet.wav"},
                 "--replace 1.5 is outside 0 to 1"},
        BadInput{"value_below_range", nullptr, {"--dry-wet", "-0.1", "@dry.wav", "@wet.wav"}, "outside 0 to 1"},
        BadInput{"value_not_a_number", nullptr, {"--wider", "wide", "@dry.wav", "@wet.wav"}, "wants a number"},
        BadInput{"value_nan", nullptr, {"--derez", "nan", "@dry.wav", "@wet.wav"}, "wants a number"},
        BadInput{"block_zero", nullptr, {"--block", "0", "@dry.wav", "@wet.wav"}, "--block 0 is outside"},
        BadInput{"block_fraction", nullptr, {"--block", "2.5", "@dry.wav", "@wet.wav"}, "whole number"},
        BadInput{"bits_unknown", nullptr, {"--bits", "12", "@dry.wav", "@wet.wav"}, "--bits is 16, 24, 32"},
        BadInput{"bits_not_in_container", nullptr, {"--bits", "double", "@dry.wav", "@wet.flac"}, "cannot hold double"},
        BadInput{"unknown_extension", nullptr, {"@dry.wav", "@wet.xyz"}, "cannot tell the audio format"},
        BadInput{
            "precision_unknown", nullptr, {"--precision", "16", "@dry.wav", "@wet.wav"}, "--precision is 32 or 64"},
        BadInput{"tail_negative", nullptr, {"--tail", "-1", "@dry.wav", "@wet.wav"}, "--tail -1 is outside"},
        BadInput{"rate_for_a_file", nullptr, {"--rate", "48000", "@dry.wav", "@wet.wav"}, "brings its own rate"},
        BadInput{"unknown_signal", nullptr, {"--signal", "chirp", "@wet.wav"}, "--signal is impulse, noise"},
        BadInput{"one_file_only", nullptr, {"@dry.wav"}, "give both INPUT and OUTPUT"},
        BadInput{"unknown_option", nullptr, {"--loud", "@dry.wav", "@wet.wav"}, "--loud"},
        BadInput{"output_folder_missing", nullptr, {"@dry.wav", "@gone/wet.wav"}, "cannot write in"},
        BadInput{"output_is_a_folder",
                 [](const TempDir& d) { fs::create_directory(d / "sub.wav"); },
                 {"@dry.wav", "@sub.wav"},
                 "is a folder"},
        BadInput{"plot_is_the_output", nullptr, {"--impulse", "--plot", "@wet.wav", "@wet.wav"}, "name one file"},
        BadInput{"plot_without_impulse", nullptr, {"--plot", "@ir.png", "@dry.wav", "@wet.wav"}, "add --impulse"},
        BadInput{
            "plot_folder_missing", nullptr, {"--impulse", "--plot", "@gone/ir.png", "@wet.wav"}, "cannot write in"},
        BadInput{"plot_is_a_folder",
                 [](const TempDir& d) { fs::create_directory(d / "sub.png"); },
                 {"--impulse", "--plot", "@sub.png", "@wet.wav"},
                 "sub.png: is a folder"},
        BadInput{"preset_is_a_folder",
                 [](const TempDir& d) { fs::create_directory(d / "sub"); },
                 {"--preset", "@sub", "@dry.wav", "@wet.wav"},
                 "sub: is a folder, not a preset"},
        BadInput{"plugin_missing", nullptr, {"--plugin", "@none.so", "@dry.wav", "@wet.wav"}, "no such file"},
        BadInput{"plugin_not_a_library",
                 [](const TempDir& d) { writeText(d / "text.so", "hello"); },
                 {"--plugin", "@text.so", "@dry.wav", "@wet.wav"},
                 "not a loadable shared library"},
        BadInput{"plugin_without_entry_point",
                 nullptr,
                 {"--plugin", BROKEN_NO_ENTRY, "@dry.wav", "@wet.wav"},
                 "no VST 2.4 entry point"},
        BadInput{"plugin_returning_null",
                 nullptr,
                 {"--plugin", BROKEN_NULL, "@dry.wav", "@wet.wav"},
                 "VSTPluginMain returned no effect"},
        BadInput{"plugin_with_wrong_magic",
                 nullptr,
                 {"--plugin", BROKEN_MAGIC, "@dry.wav", "@wet.wav"},
                 "wrong magic number 0x12345678"},
        BadInput{"plugin_not_stereo",
                 nullptr,
                 {"--plugin", BROKEN_MONO, "@dry.wav", "@wet.wav"},
                 "has 1 inputs and 1 outputs, not two in and two out"}),
    [](const testing::TestParamInfo<BadInput>& info) { return info.param.name; });

// A name without a folder is the file in the working folder, not one the loader searches for.
TEST(PluginFile, ABareNameLoadsFromTheWorkingFolder)
{
    const fs::path plugin = MISTVALE_PLUGIN;
    const std::string name = plugin.filename().string();
    // The child runs in the plug-in's own folder, so the bare name is right there. dlopen would
    // search the system's library folders for a name without a slash.
    const ToolRun run = runTool({"--plugin", name, "--info"}, {}, plugin.parent_path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nfile      " + name + "\n"), std::string::npos) << run.out;
}

TEST(Plot, WithoutGnuplotSaysSoAndWritesNothing)
{
    // The empty search path hides gnuplot alone: the tool itself is started by execv, which does
    // not consult PATH.
    TempDir dir;
    const ToolRun run = runTool({"--impulse", "--plot", dir / "ir.png", dir / "ir.wav"}, {"PATH=/nonexistent"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot run gnuplot (install gnuplot-nox)"), std::string::npos) << run.err;
    // Not even ir.wav may remain, although nothing was wrong with the audio part of the request.
    EXPECT_TRUE(dir.names().empty());
}

// ---- Interrupts and progress ----

std::string partialIn(const TempDir& dir)
{
    // Finds the temporary file by the marker in its name; the rest of the name need not be known.
    // Returns an empty string while there is none.
    for (const auto& name : dir.names())
        if (name.find(".partial-") != std::string::npos) return name;
    return "";
}

TEST(Interrupt, LeavesNoTemporaryFileAndTheOldOutput)
{
    TempDir dir;
    writeText(dir / "wet.wav", "the old output");
    const int null = open("/dev/null", O_WRONLY);
    // Ten hours of noise: far longer than the test waits.
    const pid_t child =
        startTool({"--signal", "noise", "--seconds", "36000", "--tail", "0", dir / "wet.wav"}, null, null);
    close(null);
    // One deadline for both waits below, so a tool that hangs costs the test 30 seconds at most
    // before the signal is sent.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string partial;
    while ((partial = partialIn(dir)).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // An EXPECT and not an ASSERT: leaving the test here would skip the kill below and leave a
    // child rendering for ten hours.
    EXPECT_FALSE(partial.empty()) << "the render wrote no temporary file";
    // Waits until a good amount of audio is in the file, so that the signal arrives in the middle
    // of writing and not just after the file was made.
    while (fs::exists(dir / partial) && fs::file_size(dir / partial) < 100000 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    // The tool has to catch the signal, tidy up and exit by itself. Had the signal killed it,
    // WIFEXITED would be false and the temporary file would stay.
    ASSERT_TRUE(WIFEXITED(status));
    // 128 + 2 = 130, the code a shell reports for a program stopped by Ctrl-C.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    EXPECT_EQ(dir.names(), std::set<std::string>{"wet.wav"});
    EXPECT_EQ(slurp(dir / "wet.wav"), "the old output");
}

// Reads what arrives on `fd` within `wait`, or until `enough` says stop.
std::string readFor(int fd, std::chrono::milliseconds wait, const std::function<bool(const std::string&)>& enough)
{
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Without O_NONBLOCK a read on a silent terminal would block and the deadline would not be
    // looked at again, which the quiet case depends on.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // `enough` gets all the text so far and not just the latest piece, so it also finds something
    // that arrived in two reads.
    while (std::chrono::steady_clock::now() < deadline && !enough(got)) {
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Anything else means no data yet, or an error once the other end is closed; both are
        // simply waited out until the deadline.
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return got;
}

TEST(Progress, ABarOnATerminalUnlessQuiet)
{
    for (const bool quiet : {false, true}) {
        TempDir dir;
        int terminal = -1, side = -1;
        // A pseudo-terminal pair: the child gets `side` as its stderr and takes it for a real
        // terminal, and the test reads at `terminal` what was written there.
        ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
        std::vector<std::string> args = {"--signal", "noise", "--seconds", "36000", "--tail", "0", dir / "wet.wav"};
        if (quiet) args.insert(args.begin(), "--quiet");
        const int null = open("/dev/null", O_WRONLY);
        // Standard output goes to /dev/null, so whatever arrives at the terminal was written to
        // stderr.
        const pid_t child = startTool(args, null, side);
        close(null);
        close(side);
        // The bar comes after a second of work; waiting somewhat longer shows whether it comes.
        const std::string seen = readFor(terminal, std::chrono::milliseconds(quiet ? 2500 : 20000),
                                         [](const std::string& s) { return s.find("%") != std::string::npos; });
        // The render would go on for hours, so it is stopped and reaped before any check, and
        // before the terminal it writes to is closed.
        kill(child, SIGINT);
        waitpid(child, nullptr, 0);
        close(terminal);
        // The quiet run waits its full 2.5 seconds, as no "%" should come to end the wait. The
        // other returns at the first "%", so its 20 seconds are just a limit for slow machines.
        if (quiet)
            EXPECT_EQ(seen, "");
        else
            EXPECT_NE(seen.find("] "), std::string::npos) << seen;
    }
}

TEST(Progress, NothingOnStderrWhenItIsNotATerminal)
{
    TempDir dir;
    // runTool gives the child a file as stderr, so the absence of a bar here comes from the kind
    // of output and not from --quiet.
    const ToolRun run = runTool({"--signal", "noise", "--seconds", "30", "--tail", "0", dir / "wet.wav"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
}

// ---- The plot ----

TEST(Plot, IsAPngOfTheExpectedSizeWithBothChannelsDrawn)
{
    TempDir dir;
    const ToolRun run = runTool({"--impulse", "--wider", "0.3", "--plot", dir / "ir.png", dir / "ir.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.names(), (std::set<std::string>{"ir.png", "ir.wav"}));

#if !MISTVALE_HAVE_PNG
    // The checks above have already run by now, so a build without libpng still tests that the
    // tool succeeds and leaves just the two files.
    GTEST_SKIP() << "built without libpng (libpng-dev): the image itself is not read";
#else
    png_image image{};
    // libpng's simplified interface requires the version to be set before the first call, with the
    // rest of the structure zeroed.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "ir.png").c_str())) << image.message;
    // Set between the two calls: the first fills in the size, and the format chosen here decides
    // how many bytes PNG_IMAGE_SIZE asks for and how the second call converts the pixels, here 3
    // bytes each.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(image.width, static_cast<unsigned>(kPlotWidth));
    EXPECT_EQ(image.height, static_cast<unsigned>(kPlotHeight));

    // Pixels of each channel's colour in each third: the waveforms above, both decay curves below.
    auto count = [&](unsigned colour, unsigned top, unsigned bottom) {
        int n = 0;
        for (unsigned y = top; y < bottom; ++y) {
            for (unsigned x = 0; x < image.width; ++x) {
                // Rows follow one another without padding, because a row stride of 0 was passed to
                // the read, so the pixel index is y * width + x.
                const unsigned char* p = &pixels[3 * (y * image.width + x)];
                const int dr = p[0] - static_cast<int>(colour >> 16 & 0xff);
                const int dg = p[1] - static_cast<int>(colour >> 8 & 0xff);
                const int db = p[2] - static_cast<int>(colour & 0xff);
                // Counts colours within a distance of 20, so slightly blended edge pixels still
                // belong to the line. Differences of 12, 12 and 10 add up to 388 and count; 12, 12
                // and 11 give 409 and do not.
                if (dr * dr + dg * dg + db * db < 400) ++n;
            }
        }
        return n;
    };
    // The picture is taken as three bands of equal height. Any rows left over by the division fall
    // to the last band, which is counted to the bottom edge.
    const unsigned third = image.height / 3;
    EXPECT_GT(count(kLeftColour, 0, third), 5000) << "the left waveform";
    EXPECT_GT(count(kRightColour, third, 2 * third), 5000) << "the right waveform";
    // The limit is far lower than for the waveforms because a decay curve is a thin line, and here
    // the two channels share one band.
    EXPECT_GT(count(kLeftColour, 2 * third, image.height), 300) << "the left decay curve";
    EXPECT_GT(count(kRightColour, 2 * third, image.height), 300) << "the right decay curve";
    // A small allowance for stray pixels of a similar colour; a right waveform drawn in this band
    // would go far past it.
    EXPECT_LT(count(kRightColour, 0, third), 100) << "the right channel in the left waveform's place";
#endif
}

}  // namespace
