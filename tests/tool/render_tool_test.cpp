// mistvale-render driven as a user drives it, as a child process, and its outputs compared sample
// for sample with what the same settings give through our host directly. The child is a fresh
// process, so its one instance takes the C runtime's first draws, as after srand(1).
#include "tests/tool/tool_harness.h"
#include "tools/analysis/decay_analysis.h"
#include "tools/analysis/decay_plot.h"
#include "tools/render/render_loop.h"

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

namespace mistvale::tests {

using namespace tools;

namespace {

// ---- Rendering files ----

enum class InputKind { stereoFloat, monoFloat, pcm24, extensibleFloat, flac16, aiffOutput };

// One row of the render table. The same settings reach the tool as options through settingArgs and
// our host through hostRender, so a row states them once for both sides of the comparison.
struct FileCase {
    const char* name;
    InputKind kind;
    int rate;
    Settings settings;
    double tail;  // below 0: automatic
    // Null leaves --bits out, so the row takes the sample format the tool picks by itself.
    const char* bits;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderFile : public testing::TestWithParam<FileCase> {};

// Writes the row's input file, runs the tool on it, then renders the same samples through our host
// for as many frames as the tool wrote and compares the two. The host side works from the samples
// in memory and never from the file, so the tool's reading of each format is tested too.
TEST_P(RenderFile, EqualsTheHostRenderSampleForSample)
{
    const FileCase& c = GetParam();
    TempDir dir;
    // Three tenths of a second: 13230 frames at 44100 Hz, 14400 at 48000 and 28800 at 96000.
    // Multiplying before dividing keeps the integer arithmetic exact.
    const std::size_t inputFrames = static_cast<std::size_t>(c.rate) * 3 / 10;
    Audio in;
    std::string input = dir / "dry.wav";
    switch (c.kind) {
    case InputKind::stereoFloat:
    case InputKind::aiffOutput:
        in = testInput(inputFrames, c.rate, 2);
        writeFloatFile(input, in);
        break;
    case InputKind::monoFloat:
        in = testInput(inputFrames, c.rate, 1);
        writeFloatFile(input, in);
        break;
    // One step of a 24-bit sample is 1/8388608, or 2 to the power -23. The input has to lie on
    // that grid, or the file would hold rounded samples while the host got the unrounded ones.
    case InputKind::pcm24:
        in = testInput(inputFrames, c.rate, 2, 1.0 / 8388608.0);
        writeText(input, wavBytes(in, false));
        break;
    case InputKind::extensibleFloat:
        in = testInput(inputFrames, c.rate, 2);
        writeText(input, wavBytes(in, true));
        break;
    // The same with the step of a 16-bit sample, 1/32768. FLAC is lossless on integers, so samples
    // on that grid come back from the file unchanged.
    case InputKind::flac16:
        in = testInput(inputFrames, c.rate, 2, 1.0 / 32768.0);
        input = dir / "dry.flac";
        writeFloatFile(input, in, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        break;
    }
    // The extension alone asks for the container, as no --type is given. This is the one place
    // where aiffOutput differs from stereoFloat.
    const std::string output = dir / (c.kind == InputKind::aiffOutput ? "wet.aiff" : "wet.wav");
    auto args = settingArgs(c.settings);
    // A tail of 0 is passed on as an explicit zero and is not the same as automatic, for which the
    // option is left out. to_string writes six decimals, which is enough for the values in the
    // table.
    if (c.tail >= 0.0) args.insert(args.end(), {"--tail", std::to_string(c.tail)});
    if (c.bits) args.insert(args.end(), {"--bits", c.bits});
    args.insert(args.end(), {input, output});
    const ToolRun run = runTool(args);
    // Fatal, because without an output file the reads below would say nothing useful. The stderr
    // text is shown to explain the failure.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const Audio out = readAudio(output);
    // Two channels even for a mono input.
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.rate, c.rate);
    // A fixed tail must be exact to the frame: 0.25 s at 44100 Hz is 11025 frames, so 13230 frames
    // in give 24255 out. Rounding guards against a product that falls just below a whole number.
    if (c.tail >= 0.0)
        EXPECT_EQ(out.frames(), inputFrames + static_cast<std::size_t>(std::llround(c.tail * c.rate)));
    else
        expectAutomaticTail(out, inputFrames);
    // The host renders as many frames as the file has, so a wrong length would not show here. That
    // is why the length is checked on its own just before.
    expectSameSamples(out, hostRender(in, out.frames(), c.settings));
    // Nothing but the input and the output may be in the folder, so a temporary file left behind
    // after a successful run fails the test.
    EXPECT_EQ(dir.names(),
              (std::set<std::string>{fs::path(input).filename().string(), fs::path(output).filename().string()}));
}

// Every input kind has a row, and stereo float has two. The second argument of with() asks for the
// 64-bit path, and those rows write doubles so that the file does not round what is to be
// compared. The row with a tail of 0 checks that the output is then just as long as the input.
INSTANTIATE_TEST_SUITE_P(
    Files, RenderFile,
    testing::Values(
        FileCase{"stereo_defaults_automatic_tail", InputKind::stereoFloat, 44100, Settings{}, -1.0, nullptr},
        FileCase{"double_path", InputKind::stereoFloat, 44100,
                 with({{ParameterId::replace, 0.3f}, {ParameterId::wider, 0.5f}}, true, 77), 0.25, "double"},
        FileCase{"mono_feeds_both_inputs", InputKind::monoFloat, 48000,
                 with({{ParameterId::dryWet, 0.5f}, {ParameterId::wider, 0.25f}}), 1.0, nullptr},
        FileCase{"pcm_24_bit", InputKind::pcm24, 44100, with({{ParameterId::derez, 0.6f}}), 0.5, nullptr},
        FileCase{"extensible_float", InputKind::extensibleFloat, 96000, with({{ParameterId::filter, 0.4f}}, true), 0.0,
                 "double"},
        FileCase{"flac_16_bit", InputKind::flac16, 44100, with({{ParameterId::replace, 0.4f}}), 0.2, nullptr},
        FileCase{"aiff_output", InputKind::aiffOutput, 44100, with({{ParameterId::replace, 0.2f}}, false, 1000), 0.1,
                 nullptr}),
    [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// Renders the impulse response with the tool and with our host, compares the samples, then
// analyses the host's response here and looks for its figures in the table the tool printed. The
// table is thus checked against samples that did not come from the tool.
TEST(RenderSignal, ImpulseResponseEqualsTheHostsAndItsTableItsAnalysis)
{
    TempDir dir;
    // The 64-bit path goes with a double file, so no rounding to float lies between the tool's
    // samples and the host's.
    const ToolRun run = runTool(
        {"--impulse", "--rate", "48000", "--replace", "0.3", "--precision", "64", "--bits", "double", dir / "ir.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio out = readAudio(dir / "ir.wav");
    Audio impulse;
    impulse.rate = 48000;
    // The impulse is one frame of full scale on both channels. The signal is therefore 1 frame
    // long, and everything after it in the file counts as tail.
    impulse.left = impulse.right = {1.0};
    expectAutomaticTail(out, 1);
    const Audio host = hostRender(impulse, out.frames(), with({{ParameterId::replace, 0.3f}}, true));
    expectSameSamples(out, host);

    // The table shows the decay times of the host's own response.
    const DecayAnalysis left = analyseDecay(host.left, 48000.0), right = analyseDecay(host.right, 48000.0);
    // Fatal, because the seconds of a decay time that is not valid mean nothing and must not be
    // searched for.
    ASSERT_TRUE(left.t30.valid && right.t30.valid);
    char row[64];
    // Formatted just as the table shows it, with three decimals: a T30 of 1.5 seconds is looked
    // for as "1.500 s".
    std::snprintf(row, sizeof row, "%.3f s", left.t30.seconds);
    EXPECT_NE(run.out.find(row), std::string::npos) << run.out;
    std::snprintf(row, sizeof row, "%.3f s", right.t30.seconds);
    EXPECT_NE(run.out.find(row), std::string::npos) << run.out;
    for (const char* band : {"125 Hz", "250 Hz", "500 Hz", "1 kHz", "2 kHz", "4 kHz", "8 kHz", "EDT", "T20", "T30"})
        EXPECT_NE(run.out.find(band), std::string::npos) << band;
    // Its header gives the values as set.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "Mistvale impulse response: Replace 0.3, Derez 1, Filter 1, Wider 0, Dry/Wet 1; 48000 Hz, 64-bit path");
}

TEST(RenderSignal, FixedTailAfterAGeneratedSignal)
{
    TempDir dir;
    const ToolRun run =
        runTool({"--signal", "silence", "--seconds", "0.5", "--rate", "24000", "--tail", "0.25", dir / "s.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio out = readAudio(dir / "s.wav");
    EXPECT_EQ(out.rate, 24000);
    // Half a second at 24000 Hz is 12000 frames, and the tail of a quarter second adds 6000.
    EXPECT_EQ(out.frames(), 18000u);
}

// ---- Presets ----

std::vector<unsigned char> bytesOf(const std::string& path)
{
    // The bytes are made unsigned here because big() widens them to 32 bits. A signed char of 0x80
    // or more would be extended with ones and spoil the higher bytes.
    const std::string text = slurp(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Reads four bytes, highest first: 00 00 00 30 gives 48. The offset is not checked, so the caller
// must know that at + 3 lies inside the data.
std::uint32_t big(const std::vector<unsigned char>& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

void putBig(std::string& out, std::uint32_t v)
{
    // Shifts by 24, 16, 8 and 0, and the cast keeps the low eight bits each time. 0x6D73616C comes
    // out as the letters m, s, a, l.
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(v >> s);
}

// An 'FxCk' preset built by hand: the parameters as big-endian floats.
std::string parameterPreset(const ParameterValues& values, std::uint32_t id = 0x6D73616C)
{
    std::string p = "CcnK";
    // The size field leaves out itself and the magic before it. The 48 are five 4-byte fields (the
    // type, the format version, the id, the version and the count) plus the 28-byte name. Five
    // parameters add 20, so the field says 68 and the file is 76 bytes long.
    putBig(p, 48 + 4 * kParameterCount);
    p += "FxCk";
    putBig(p, 1);
    putBig(p, id);
    putBig(p, 1000);
    putBig(p, kParameterCount);
    // The name field is always 28 bytes. The text has 9, so 19 zeros fill it up, and the values
    // start at offset 56.
    p += std::string("Hand made").append(28 - 9, '\0');
    for (float v : values) {
        std::uint32_t bits;
        // Copies the bit pattern and does not convert the number: 0.5f gives 0x3F000000, where a
        // cast to an integer would give 0.
        std::memcpy(&bits, &v, 4);
        putBig(p, bits);
    }
    return p;
}

// Saves a preset from settings given as options, then checks it from two sides: field by field
// against the chunk of an instance of our own with the same values, and by loading it again and
// comparing the renders.
TEST(Presets, SavedPresetIsTheHostsChunkAndReproducesTheSettings)
{
    TempDir dir;
    const Settings s = with({{ParameterId::replace, 0.3f},
                             {ParameterId::derez, 0.8125f},
                             {ParameterId::wider, 0.7f},
                             {ParameterId::dryWet, 0.6f}});
    auto args = settingArgs(s);
    args.insert(args.end(), {"--save-preset", dir / "p.fxp"});
    ToolRun run = runTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // Saving a preset is a complete command by itself. With no input or output named, nothing but
    // the preset is written.
    EXPECT_EQ(dir.names(), std::set<std::string>{"p.fxp"});

    // The expected chunk comes from an instance in this process set to the same values, so the
    // tool's file is compared with what the plug-in itself gives.
    auto effect = newInstance();
    setAll(*effect, s.values);
    const auto chunk = effect->chunk(true);
    const auto p = bytesOf(dir / "p.fxp");
    // 56 bytes of header and 4 for the chunk's length come before the chunk. Fatal, because the
    // reads below index into the data without checks of their own.
    ASSERT_EQ(p.size(), 60 + chunk.size());
    EXPECT_EQ(std::string(p.begin(), p.begin() + 4), "CcnK");
    // The size field does not count the first 8 bytes, which are the magic and the field itself.
    EXPECT_EQ(big(p, 4), p.size() - 8);
    EXPECT_EQ(std::string(p.begin() + 8, p.begin() + 12), "FPCh");
    EXPECT_EQ(big(p, 12), 1u);
    EXPECT_EQ(std::string(p.begin() + 16, p.begin() + 20), "msal");
    EXPECT_EQ(big(p, 20), static_cast<std::uint32_t>(effect->record().version));
    EXPECT_EQ(big(p, 24), static_cast<std::uint32_t>(kParameterCount));
    EXPECT_EQ(std::string(p.begin() + 28, p.begin() + 56), std::string("p").append(27, '\0'));  // the file's name
    EXPECT_EQ(big(p, 56), chunk.size());
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), p.begin() + 60));

    // Loading it gives the same render as the settings themselves; a setting given as well wins.
    Audio in = testInput(4410, 44100, 2);
    writeFloatFile(dir / "dry.wav", in);
    run = runTool({"--preset", dir / "p.fxp", "--tail", "0.2", dir / "dry.wav", dir / "a.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The input is 4410 frames, and the tail of 0.2 s at 44100 Hz adds 8820.
    expectSameSamples(readAudio(dir / "a.wav"), hostRender(in, 4410 + 8820, s));
    // The preset holds 0.7 for Wider. The option changes that one value to 0.1 and must leave the
    // other four as the preset has them.
    run = runTool({"--preset", dir / "p.fxp", "--wider", "0.1", "--tail", "0.2", dir / "dry.wav", dir / "b.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    Settings overridden = s;
    overridden.values[ParameterId::wider] = 0.1f;
    expectSameSamples(readAudio(dir / "b.wav"), hostRender(in, 4410 + 8820, overridden));
}

// The saved preset above holds a chunk, while this one holds plain parameter values, the other
// form a preset can have. Its bytes are put together here, so reader and writer cannot share a
// mistake.
TEST(Presets, HandMadeParameterPresetLoads)
{
    TempDir dir;
    const Settings s = with({{ParameterId::replace, 0.25f}, {ParameterId::filter, 0.5f}, {ParameterId::wider, 1.0f}});
    writeText(dir / "p.fxp", parameterPreset(s.values));
    Audio in = testInput(4410, 44100, 2);
    writeFloatFile(dir / "dry.wav", in);
    const ToolRun run = runTool({"--preset", dir / "p.fxp", "--tail", "0.1", dir / "dry.wav", dir / "wet.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The tail of 0.1 s is as long as the input, 4410 frames each.
    expectSameSamples(readAudio(dir / "wet.wav"), hostRender(in, 4410 + 4410, s));
}

struct BadPreset {
    const char* name;
    // A function, so the bytes are built when the test runs and not when the table is.
    std::function<std::string()> bytes;
    // A part of what stderr must say. The whole line also names the preset's path, which differs
    // from run to run.
    const char* message;
};

void PrintTo(const BadPreset& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedPreset : public testing::TestWithParam<BadPreset> {};

// The impulse needs no input file, so the preset is the one thing in this command that can be
// refused.
TEST_P(RefusedPreset, GivesItsMessageAndWritesNothing)
{
    TempDir dir;
    writeText(dir / "p.fxp", GetParam().bytes());
    const ToolRun run = runTool({"--preset", dir / "p.fxp", "--impulse", dir / "ir.wav"});
    EXPECT_EQ(run.status, 1);
    // A refusal is a single line, counted by its newlines. This also catches a second message that
    // follows the right one.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // Neither the output nor a temporary file may appear beside the preset.
    EXPECT_EQ(dir.names(), std::set<std::string>{"p.fxp"});
}

// Every value is within 0 to 1, so a case built on these is refused for the damage it describes
// and not for a value.
const ParameterValues kSomeValues = withValues({{ParameterId::replace, 0.5f},
                                                {ParameterId::derez, 0.5f},
                                                {ParameterId::filter, 0.5f},
                                                {ParameterId::wider, 0.5f},
                                                {ParameterId::dryWet, 0.5f}});

// The damaged presets start from a good one of 76 bytes. Offset 4 is the size field and offset 24
// the parameter count. The replacements give their length of 4 because the literals hold zero
// bytes, at which a plain C string would end. A size of 0x30, or 48, leaves no room for values.
// The cut at 60 keeps the first value only, and the cut at 20 ends right after the id.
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
                      // The right size for a chunk of 20 bytes: 48 for the header fields, 4 for
                      // the chunk's length and the chunk itself. The outer size thus agrees with
                      // the file, and the chunk's own length is all that does not.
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
                      // Derez has index 1, which the message names along with the value in six
                      // decimals.
                      const ParameterValues values = withValues({{ParameterId::derez, 2.0f}});
                      return parameterPreset(values);
                  },
                  "parameter 1 is 2.000000, outside 0 to 1"}),
    [](const testing::TestParamInfo<BadPreset>& info) { return info.param.name; });

// ---- Bad input ----

struct BadInput {
    // Also the name GoogleTest gives the case, so it must be unique and made of letters, digits
    // and underscores. The test below knows one case by this name.
    const char* name;
    std::function<void(const TempDir&)> prepare;  // besides an existing wet.wav
    std::vector<std::string> args;                // "@" starts a path inside the folder
    // A part of the line on stderr. The table cannot give the whole line where it names a path, as
    // the folder is made anew for each case.
    const char* message;
    int status = 1;  // 2: the command line cannot be carried out as given
};

void PrintTo(const BadInput& c, std::ostream* os)
{
    *os << c.name;
}

class Refused : public testing::TestWithParam<BadInput> {};

// Puts an old output and a good input in the folder, lets the case add its own files, runs the
// tool, and demands one line on stderr, the expected status and a folder just as it was.
TEST_P(Refused, GivesOneLineAndLeavesTheOldOutput)
{
    const BadInput& c = GetParam();
    // Root is not held back by file permissions, so the file with mode 0 would be opened and the
    // expected message would not come.
    if (std::string(c.name) == "unreadable_input" && geteuid() == 0) GTEST_SKIP() << "root reads any file";
    TempDir dir;
    // Text and not audio, so anything written by the tool could not be mistaken for it.
    writeText(dir / "wet.wav", "the old output");
    Audio in = testInput(441, 44100, 2);
    writeFloatFile(dir / "dry.wav", in);
    if (c.prepare) c.prepare(dir);
    // Taken after the case has added its files, so they belong to the state that must not change.
    const auto before = dir.names();
    std::vector<std::string> args;
    // "@wet.wav" becomes the path of wet.wav in the folder, and "@" alone the folder itself.
    // Anything else is passed on unchanged, such as option names, the paths of the broken plug-ins
    // or /dev/zero.
    for (const auto& a : c.args) args.push_back(a[0] == '@' ? dir / a.substr(1) : a);
    RunOptions options;
    options.timeout = std::chrono::seconds(20);  // a refusal is quick; a render of a bad file need not be
    const ToolRun run = runTool(args, options);
    EXPECT_EQ(run.status, c.status);
    // A status of 128 or more is how the death of the child by a signal is shown, so a crash is
    // told apart from a refusal with the wrong status.
    EXPECT_LT(run.status, 128) << "died of a signal";
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // rfind with position 0 can match at the start only, so this asks that stderr begins with the
    // tool's name.
    EXPECT_EQ(run.err.rfind("mistvale-render: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(dir.names(), before);
    // The names alone would not show that the old output was truncated or written over.
    EXPECT_EQ(slurp(dir / "wet.wav"), "the old output");
}

// A 16-bit stereo AIFF of `frames` frames whose rate field holds the given 80-bit extended value
// (sign and exponent, then the mantissa), written by hand: libsndfile writes only sane rates.
std::string aiffBytes(std::uint32_t frames, std::uint16_t exponent, std::uint64_t mantissa)
{
    // This writes a number of the given width, highest byte first. It hides the outer big(), which
    // reads one.
    auto big = [](std::string& out, std::uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
    };
    std::string comm = "COMM";
    // The chunk's 18 bytes: 2 for the channels, 4 for the frames, 2 for the bits per sample and 10
    // for the rate, which is the exponent in 2 and the mantissa in 8.
    big(comm, 18, 4);
    big(comm, 2, 2);
    big(comm, frames, 4);
    big(comm, 16, 2);
    big(comm, exponent, 2);
    big(comm, mantissa, 8);
    std::string ssnd = "SSND";
    // The size counts the two 4-byte fields that follow, offset and block size, both 0 here, and 4
    // bytes for each frame of two 16-bit samples. Ten frames give 48.
    big(ssnd, 8 + 4ull * frames, 4);
    big(ssnd, 0, 8);
    ssnd += std::string(4 * frames, '\x10');
    std::string out = "FORM";
    // The outer size counts the word AIFF and both chunks with their headers. For ten frames that
    // is 4 + 26 + 56 = 86, in a file of 94 bytes. All sizes must agree, so that the rate is the
    // one odd thing in the file.
    big(out, 4 + comm.size() + ssnd.size(), 4);
    return out + "AIFF" + comm + ssnd;
}

// A WAV of 10 frames that declares `rate`.
std::string wavAtRate(int rate)
{
    Audio a = testInput(10, 44100, 2);
    std::string bytes = wavBytes(a, false);
    // The rate stands at offset 24 of the header, lowest byte first: 768001 is 0x000BB801 and is
    // written as 01 B8 0B 00. The rest of the header stays as wavBytes made it.
    for (int i = 0; i < 4; ++i) bytes[24 + i] = static_cast<char>(static_cast<std::uint32_t>(rate) >> (8 * i));
    return bytes;
}

void makeAudio(const std::string& path, int channels)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // Ten milliseconds at 44100 Hz. The buffer holds a sample for each channel of each frame,
    // while the write below counts in frames and so takes 441 whatever the channels.
    std::vector<float> samples(441 * static_cast<std::size_t>(channels), 0.25f);
    sf_writef_float(file, samples.data(), 441);
    sf_close(file);
}

// A case that needs no more than the usual two files has no function to prepare it. Status 1, the
// default, is for what turns out when files, folders or plug-ins are looked at. Status 2 is for a
// command line that is wrong in itself. A new case has to choose between them.
INSTANTIATE_TEST_SUITE_P(
    BadInput, Refused,
    testing::Values(
        BadInput{"missing_input", nullptr, {"@nothing.wav", "@wet.wav"}, "No such file"},
        BadInput{"unreadable_input",
                 [](const TempDir& d) {
                     // Written before the mode is taken away, as it could not be opened for
                     // writing afterwards.
                     writeText(d / "locked.wav", "RIFF");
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
                     // Opened and closed with nothing written in between, which leaves a valid
                     // header and no frames.
                     SF_INFO info{44100 * 0, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, 0};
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
                 "--replace 1.5 is outside 0 to 1", 2},
        BadInput{"value_below_range", nullptr, {"--dry-wet", "-0.1", "@dry.wav", "@wet.wav"}, "outside 0 to 1", 2},
        BadInput{"value_not_a_number", nullptr, {"--wider", "wide", "@dry.wav", "@wet.wav"}, "wants a number", 2},
        BadInput{"value_nan", nullptr, {"--derez", "nan", "@dry.wav", "@wet.wav"}, "wants a number", 2},
        BadInput{"block_zero", nullptr, {"--block", "0", "@dry.wav", "@wet.wav"}, "--block 0 is outside", 2},
        BadInput{"block_fraction", nullptr, {"--block", "2.5", "@dry.wav", "@wet.wav"}, "whole number", 2},
        BadInput{"bits_unknown", nullptr, {"--bits", "12", "@dry.wav", "@wet.wav"}, "--bits is 8, 16, 24, 32", 2},
        BadInput{"bits_not_in_container", nullptr, {"--bits", "double", "@dry.wav", "@wet.flac"}, "cannot hold double", 2},
        BadInput{"unknown_extension", nullptr, {"@dry.wav", "@wet.xyz"}, "cannot tell the audio format", 2},
        BadInput{
            "precision_unknown", nullptr, {"--precision", "16", "@dry.wav", "@wet.wav"}, "--precision is 32 or 64", 2},
        BadInput{"tail_negative", nullptr, {"--tail", "-1", "@dry.wav", "@wet.wav"}, "--tail -1 is outside", 2},
        BadInput{"rate_for_a_file", nullptr, {"--rate", "48000", "@dry.wav", "@wet.wav"}, "brings its own rate", 2},
        BadInput{"unknown_signal", nullptr, {"--signal", "chirp", "@wet.wav"}, "--signal is impulse, noise", 2},
        BadInput{"one_file_only", nullptr, {"@dry.wav"}, "give both INPUT and OUTPUT", 2},
        BadInput{"unknown_option", nullptr, {"--loud", "@dry.wav", "@wet.wav"}, "--loud", 2},
        BadInput{"output_folder_missing", nullptr, {"@dry.wav", "@gone/wet.wav"}, "cannot write in"},
        BadInput{"output_is_a_folder",
                 [](const TempDir& d) { fs::create_directory(d / "sub.wav"); },
                 {"@dry.wav", "@sub.wav"},
                 "is a folder"},
        BadInput{"plot_is_the_output", nullptr, {"--impulse", "--plot", "@wet.wav", "@wet.wav"}, "name one file", 2},
        BadInput{"plot_without_impulse", nullptr, {"--plot", "@ir.png", "@dry.wav", "@wet.wav"}, "add --impulse", 2},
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
                 "has 1 inputs and 1 outputs, not two in and two out"},
        // A file's own rate is held to the range of --rate: the tail is measured in seconds.
        BadInput{"rate_of_two_gigahertz",
                 [](const TempDir& d) { writeText(d / "fast.wav", wavAtRate(2147483647)); },
                 {"@fast.wav", "@wet.wav"},
                 "fast.wav: its sample rate of 2147483647 Hz is outside 1000 to 768000 Hz"},
        BadInput{"rate_just_above_the_range",
                 [](const TempDir& d) { writeText(d / "fast.wav", wavAtRate(768001)); },
                 {"@fast.wav", "@wet.wav"},
                 "its sample rate of 768001 Hz is outside"},
        BadInput{"rate_just_below_the_range",
                 [](const TempDir& d) { writeText(d / "slow.wav", wavAtRate(999)); },
                 {"@slow.wav", "@wet.wav"},
                 "its sample rate of 999 Hz is outside"},
        BadInput{"aiff_rate_infinite",
                 [](const TempDir& d) { writeText(d / "inf.aiff", aiffBytes(10, 0x7FFF, 0x8000000000000000ull)); },
                 {"@inf.aiff", "@wet.wav"},
                 "inf.aiff: its sample rate of"},
        BadInput{"aiff_rate_nan",
                 [](const TempDir& d) { writeText(d / "nan.aiff", aiffBytes(10, 0x7FFF, 0xC000000000000000ull)); },
                 {"@nan.aiff", "@wet.wav"},
                 "nan.aiff: its sample rate of"},
        BadInput{"aiff_rate_zero",
                 [](const TempDir& d) { writeText(d / "zero.aiff", aiffBytes(10, 0, 0)); },
                 {"@zero.aiff", "@wet.wav"},
                 "zero.aiff: its sample rate of"},
        // A preset is read from a regular file only, and never more than the largest preset.
        BadInput{"preset_from_a_device",
                 nullptr,
                 {"--preset", "/dev/zero", "@dry.wav", "@wet.wav"},
                 "preset /dev/zero: is not a regular file"},
        BadInput{"preset_from_a_fifo_without_writer",
                 [](const TempDir& d) { mkfifo((d / "p.fxp").c_str(), 0600); },
                 {"--preset", "@p.fxp", "@dry.wav", "@wet.wav"},
                 "p.fxp: is not a regular file"},
        BadInput{"preset_too_large",
                 [](const TempDir& d) { writeText(d / "big.fxp", std::string(70000, 'x')); },
                 {"--preset", "@big.fxp", "@dry.wav", "@wet.wav"},
                 "too large to be a preset"},
        BadInput{"factory_preset_unknown",
                 nullptr,
                 {"--preset", "Hal", "@dry.wav", "@wet.wav"},
                 "no factory preset is called 'Hal'; did you mean Hall?"},
        // Codecs that take only some rates are refused before anything is rendered.
        BadInput{"opus_at_44100", nullptr, {"@dry.wav", "@wet.opus"}, "Opus takes 8, 12, 16, 24 or 48 kHz"},
        BadInput{"mp3_at_96000",
                 nullptr,
                 {"--signal", "noise", "--rate", "96000", "@wet.mp3"},
                 "MP3 takes 8, 11.025, 12, 16, 22.05, 24, 32, 44.1 or 48 kHz, not 96000 Hz"},
        BadInput{"mistyped_option", nullptr, {"--replce", "0.3", "@dry.wav", "@wet.wav"}, "did you mean --replace?", 2},
        BadInput{"mistyped_type", nullptr, {"--type", "falc", "@dry.wav", "@wet.wav"}, "did you mean flac?", 2},
        BadInput{"stdout_without_type", nullptr, {"@dry.wav", "-"}, "name its container with --type", 2},
        BadInput{"peak_without_normalize", nullptr, {"--peak", "-3", "@dry.wav", "@wet.wav"}, "add --normalize", 2},
        BadInput{"gain_and_normalize", nullptr, {"--gain", "-3", "--normalize", "@dry.wav", "@wet.wav"}, "exclude", 2},
        BadInput{"peak_above_full_scale",
                 nullptr,
                 {"--normalize", "--peak", "1", "@dry.wav", "@wet.wav"},
                 "--peak 1 is outside -100 to 0", 2},
        BadInput{"jobs_without_batch", nullptr, {"--jobs", "2", "@dry.wav", "@wet.wav"}, "add -o DIR", 2},
        BadInput{"batch_folder_beyond_a_missing_one",
                 nullptr,
                 {"-o", "@gone/deeper", "@dry.wav"},
                 "cannot make the folder"},
        BadInput{"batch_folder_is_a_file", nullptr, {"-o", "@wet.wav", "@dry.wav"}, "wet.wav: is not a folder"},
        BadInput{"batch_names_collide",
                 [](const TempDir& d) {
                     // Both inputs are called x.wav, so in the folder out they would become the
                     // same file. That folder is made here so that its absence cannot be the
                     // reason for the refusal.
                     fs::create_directories(d / "a");
                     fs::create_directories(d / "b");
                     fs::create_directories(d / "out");
                     makeAudio(d / "a/x.wav", 2);
                     makeAudio(d / "b/x.wav", 2);
                 },
                 {"-o", "@out", "@a/x.wav", "@b/x.wav"},
                 "both be written to"},
        BadInput{"batch_into_the_inputs_folder", nullptr, {"-o", "@", "@dry.wav"}, "is the input itself"}),
    [](const testing::TestParamInfo<BadInput>& info) { return info.param.name; });

// What --info shows is what the render would use: the preset first, then the values given.
TEST(Info, ShowsThePresetAndTheSettingsGiven)
{
    TempDir dir;
    const Settings s = with({{ParameterId::replace, 0.25f}, {ParameterId::filter, 0.5f}, {ParameterId::wider, 1.0f}});
    writeText(dir / "p.fxp", parameterPreset(s.values));
    const ToolRun run = runTool({"--info", "--preset", dir / "p.fxp", "--wider", "0.125"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The preset has Wider at 1 and the option says 0.125, so this line shows which of them wins.
    // Replace and Filter come from the preset, and the other two are at 1 without being set here.
    for (const char* line : {"  0  Replace  0.250000", "  1  Derez    1.000000", "  2  Filter   0.500000",
                             "  3  Wider    0.125000", "  4  Dry/Wet  1.000000"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
}

// Each value as the plug-in displays it (its text kept as it is), beside the value it holds as
// given; the category and the flags in words; the program a preset file names.
TEST(Info, ShowsValuesAsGivenCategoryAndFlagsInWordsAndTheProgram)
{
    ToolRun run = runTool({"--info", "--replace", "0.7", "--wider", "0.125"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The float nearest to 0.7 is about 0.69999999, which the plug-in's text cuts to 0.699999,
    // while the second column gives the value back as typed. The flags add up as 0x10 for
    // replacing, 0x20 for program chunks and 0x1000 for double replacing. The newlines at both
    // ends make each text match a whole line.
    for (const char* line :
         {"\n  0  Replace  0.699999     = 0.7\n", "\n  3  Wider    0.125000     = 0.125\n",
          "\n  4  Dry/Wet  1.000000     = 1\n", "\ncategory  1 (effect)\n",
          "\nflags     0x1030 (replacing, program chunks, double replacing)\n", "\nprogram   Default\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;

    const std::string cathedral = std::string(MISTVALE_PRESET_DIR) + "/Cathedral.fxp";
    run = runTool({"--info", "--preset", cathedral});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nprogram   Cathedral\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\npreset    " + cathedral + "\n"), std::string::npos) << run.out;
}

// A saved preset is named by --preset-name, else after its file (cut to a program name's 24
// characters); a name too long for a program is refused.
TEST(Presets, ASavedPresetIsNamedByPresetNameElseByItsFile)
{
    TempDir dir;
    // The name field starts at offset 28 and is read up to its first zero. The size check makes
    // sure that the 28 bytes are there, and a file that is missing or too short gives a text no
    // preset is called.
    auto nameIn = [&](const std::string& file) {
        const std::string bytes = slurp(file);
        return bytes.size() > 56 ? std::string(bytes.c_str() + 28) : std::string("(no preset)");
    };
    ToolRun run = runTool({"--replace", "0.7", "--save-preset", dir / "long.fxp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nameIn(dir / "long.fxp"), "long");
    // Three names compete here: the loaded preset's, the file's and the one given. The given one
    // must win.
    run = runTool({"--preset", "Hall", "--preset-name", "Long Tail", "--save-preset", dir / "mine.fxp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nameIn(dir / "mine.fxp"), "Long Tail");
    run = runTool({"--save-preset", dir / "a name far longer than any program.fxp"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The first 24 characters of the file's name without its extension, cut in the middle of the
    // word "any".
    EXPECT_EQ(nameIn(dir / "a name far longer than any program.fxp"), "a name far longer than a");
    // And --info of it shows that name.
    run = runTool({"--info", "--preset", dir / "mine.fxp"});
    EXPECT_NE(run.out.find("\nprogram   Long Tail\n"), std::string::npos) << run.out;

    run = runTool({"--preset-name", "twenty-five characters ok", "--save-preset", dir / "x.fxp"});
    // A name given outright is refused when too long, whereas one taken from a file is cut. The
    // text has 25 characters, one more than allowed.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "mistvale-render: --preset-name takes 1 to 24 characters, not 25\n");
    // No dry.wav exists in this folder, and a missing input would give status 1. Status 2 shows
    // that the command line is judged before any file is opened.
    run = runTool({"--preset-name", "x", dir / "dry.wav", dir / "wet.wav"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("add --save-preset"), std::string::npos) << run.err;
}

// A preset file name not found as given is looked up in the installed presets folders, the
// user's first; a name that is no factory preset's is looked up there as NAME.fxp.
TEST(Presets, AFileNameIsLookedUpInThePresetsFolders)
{
    TempDir dir;
    const std::string home = dir / "home", folder = home + "/.local/share/mistvale/presets";
    fs::create_directories(folder);
    fs::create_directories(dir / "elsewhere");
    // With HOME in the temporary folder, the user's presets folder is one this test has filled
    // itself, and the real one is not touched.
    const std::vector<std::string> environment = {"HOME=" + home};
    const Settings s = with({{ParameterId::replace, 0.7f}, {ParameterId::wider, 0.25f}});
    ToolRun run = runTool({"--replace", "0.7", "--wider", "0.25", "--save-preset", folder + "/Mine.fxp"}, environment);
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio in = testInput(4410, 44100, 2);
    writeFloatFile(dir / "dry.wav", in);
    const Audio expected = hostRender(in, 4410 + 2205, s);
    // With its extension the name is that of a file, and without it, being no factory preset's, it
    // becomes Mine.fxp in the presets folders. The runs start in an empty folder, so neither can
    // be found as given.
    for (const std::string name : {"Mine.fxp", "Mine"}) {
        SCOPED_TRACE(name);
        run = runTool({"--preset", name, "--tail", "0.05", dir / "dry.wav", dir / "wet.wav"}, environment,
                      dir / "elsewhere");
        ASSERT_EQ(run.status, 0) << run.err;
        expectSameSamples(readAudio(dir / "wet.wav"), expected);
        run = runTool({"--info", "--preset", name}, environment, dir / "elsewhere");
        // The full path is shown, so the user can see which folder the preset came from.
        EXPECT_NE(run.out.find("\npreset    " + folder + "/Mine.fxp\n"), std::string::npos) << run.out;
    }
    run = runTool({"--info", "--preset", "Gone.fxp"}, environment, dir / "elsewhere");
    EXPECT_EQ(run.status, 1);
    // The message lists the folders in the order in which they are searched, so a change to that
    // order or to the folders has to be made here too.
    EXPECT_EQ(run.err, "mistvale-render: preset Gone.fxp: no such file here, nor in " + folder +
                           ", /usr/local/share/mistvale/presets, /usr/share/mistvale/presets\n");
}

// The help says what each exit status means.
TEST(Info, TheHelpGivesTheExitStatuses)
{
    const ToolRun run = runTool({"--help"});
    EXPECT_EQ(run.status, 0);
    // The last status is 128 plus the number of SIGINT, 2. The lines that end without a newline
    // are matched by their beginning alone, as their text goes on.
    for (const char* line : {"\nExit status:\n", "\n  0    done\n", "\n  1    a render failed",
                             "\n  2    the command line cannot be carried out as given", "\n  130  interrupted"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

TEST(Info, VersionIsTheProducts)
{
    const ToolRun run = runTool({"--version"});
    EXPECT_EQ(run.status, 0);
    // Compared as a whole, so a new version number has to be changed here as well.
    EXPECT_EQ(run.out, "mistvale-render 1.0.0\n");
    EXPECT_EQ(run.err, "");
}

// A name without a folder is the file in the working folder, not one the loader searches for.
TEST(PluginFile, ABareNameLoadsFromTheWorkingFolder)
{
    const fs::path plugin = MISTVALE_PLUGIN;
    const std::string name = plugin.filename().string();
    // The third argument is the child's working folder. The plug-in's own folder is used, so its
    // bare file name is enough to name it.
    const ToolRun run = runTool({"--plugin", name, "--info"}, {}, plugin.parent_path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nfile      " + name + "\n"), std::string::npos) << run.out;
}

TEST(Plot, WithoutGnuplotSaysSoAndWritesNothing)
{
    TempDir dir;
    // A search path that leads nowhere stands for a machine without gnuplot, whatever is installed
    // on this one.
    const ToolRun run = runTool({"--impulse", "--plot", dir / "ir.png", dir / "ir.wav"}, {"PATH=/nonexistent"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot run gnuplot (install gnuplot-nox)"), std::string::npos) << run.err;
    // Not even the impulse response is written. A run that cannot do all it was asked leaves
    // nothing behind.
    EXPECT_TRUE(dir.names().empty());
}

// ---- Interrupts and progress ----

std::string partialIn(const TempDir& dir)
{
    // Temporary files are known by this part of their name. An empty result means there is none,
    // which the callers use as the sign to go on waiting or to fail.
    for (const auto& name : dir.names())
        if (name.find(".partial-") != std::string::npos) return name;
    return "";
}

// The render of a long signal into `output`, with stderr into `errors`, once its temporary file
// has grown: the moment to interrupt it.
pid_t renderUntilUnderWay(const TempDir& dir, const std::string& output, int errors,
                          std::vector<std::string> extra = {})
{
    const int null = open("/dev/null", O_WRONLY);
    // Ten hours of noise: far longer than the test waits.
    std::vector<std::string> args = {"--signal", "noise", "--seconds", "36000", "--tail", "0", output};
    args.insert(args.begin(), extra.begin(), extra.end());
    const pid_t child = startTool(args, null, errors);
    close(null);
    // Both waits below share this one limit of 30 seconds, so a tool that hangs cannot hold up the
    // tests for long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string partial;
    while ((partial = partialIn(dir)).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Not fatal, because GoogleTest's ASSERT macros work only in functions that return nothing,
    // and this one has to hand back the child.
    EXPECT_FALSE(partial.empty()) << "the render wrote no temporary file";
    // Waits for 100000 bytes, so that samples are being written and not just a header. The check
    // that the file exists comes first because file_size throws if it has gone, for instance when
    // the tool ended early.
    while (fs::exists(dir / partial) && fs::file_size(dir / partial) < 100000 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The child is still running and belongs to the caller, who must signal it and wait for it, or
    // ten hours of rendering would go on after the test.
    return child;
}

struct InterruptCase {
    const char* name;
    int signal;
    // Decides which ending the message has and what must be in the folder afterwards: the old file
    // untouched, or nothing.
    bool oldOutput;
};

void PrintTo(const InterruptCase& c, std::ostream* os)
{
    *os << c.name;
}

class Interrupt : public testing::TestWithParam<InterruptCase> {};

// Interrupts a render that is under way and checks three things: the exit status, the one message
// on stderr, and that the folder is as it was before the run.
TEST_P(Interrupt, SaysSoLeavesNoTemporaryFileAndTheOldOutput)
{
    const InterruptCase& c = GetParam();
    TempDir dir;
    if (c.oldOutput) writeText(dir / "wet.wav", "the old output");
    // Beside the folder and not in it, since the check at the end lists all that the folder holds.
    const std::string errors = dir.path + ".err";
    const int errorsFd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = renderUntilUnderWay(dir, dir / "wet.wav", errorsFd);
    close(errorsFd);
    kill(child, c.signal);
    int status = 0;
    waitpid(child, &status, 0);
    // The tool must catch the signal and exit by itself. If the signal killed it, this would fail,
    // and the cleaning up would not have been done.
    ASSERT_TRUE(WIFEXITED(status));
    // The shell's convention: 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP.
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
    // The slash binds tighter than the plus, so the path is put together first and then joined to
    // the text.
    EXPECT_EQ(slurp(errors), "mistvale-render: interrupted; " + dir / "wet.wav" +
                                 (c.oldOutput ? " was left as it was\n" : " was not written\n"));
    // It lies outside the temporary folder, so it is removed by hand.
    unlink(errors.c_str());
    if (c.oldOutput) {
        EXPECT_EQ(dir.names(), std::set<std::string>{"wet.wav"});
        EXPECT_EQ(slurp(dir / "wet.wav"), "the old output");
    } else {
        EXPECT_TRUE(dir.names().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupt,
                         testing::Values(InterruptCase{"sigint_over_an_old_output", SIGINT, true},
                                         InterruptCase{"sigterm_over_an_old_output", SIGTERM, true},
                                         InterruptCase{"sighup_with_no_old_output", SIGHUP, false}),
                         [](const testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

// Killed outright, a run leaves its temporary file; the next run for the same output removes it.
TEST(Leftover, OfAKilledRunIsRemovedByTheNext)
{
    TempDir dir;
    const int null = open("/dev/null", O_WRONLY);
    const pid_t child = renderUntilUnderWay(dir, dir / "wet.wav", null);
    close(null);
    // SIGKILL cannot be caught, so the tool has no chance to remove its temporary file.
    kill(child, SIGKILL);
    // Once the child has been waited for, no process has the number in the leftover's name any
    // more. Until then it would still exist as a zombie.
    waitpid(child, nullptr, 0);
    const std::string leftover = partialIn(dir);
    ASSERT_FALSE(leftover.empty());
    // The hidden name holds the output's name and the number of the process that wrote it, so
    // leftovers can be told apart by output and by run.
    EXPECT_NE(leftover.find(".wet.wav.partial-" + std::to_string(child) + "-"), std::string::npos) << leftover;
    const ToolRun run = runTool({"--signal", "noise", "--seconds", "0.1", "--tail", "0", dir / "wet.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.names(), std::set<std::string>{"wet.wav"});
}

// gnuplot (here a stand-in that only waits) ends with the tool, even when the tool is killed
// outright and can do nothing about it.
TEST(Plotter, EndsWithTheKilledTool)
{
    TempDir dir;
    fs::create_directories(dir / "bin");
    // The script writes down its own process number and then becomes sleep by exec, which keeps
    // that number. The number in the file is thus the one to watch. Should it outlive the tool, it
    // ends after a minute.
    writeText(dir / "bin/gnuplot", "#!/bin/sh\necho $$ > \"$PLOT_PID\"\nexec sleep 60\n");
    chmod((dir / "bin/gnuplot").c_str(), 0755);
    const std::string pidFile = dir / "gnuplot.pid";
    const std::vector<std::string> environment = {"PATH=" + dir / "bin" + ":/usr/bin:/bin", "PLOT_PID=" + pidFile};
    const int null = open("/dev/null", O_WRONLY);
    const pid_t tool = startTool({"--impulse", "--plot", dir / "ir.png", dir / "ir.wav"}, null, null, environment);
    close(null);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for text and not just for the file, because the shell creates the file before echo
    // writes the number into it.
    while (slurp(pidFile).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string pidText = slurp(pidFile);
    ASSERT_FALSE(pidText.empty()) << "the tool started no gnuplot";
    const pid_t plotter = static_cast<pid_t>(std::stol(pidText));
    kill(tool, SIGKILL);
    waitpid(tool, nullptr, 0);
    // Gone, or a zombie waiting for whoever adopted it.
    auto running = [&] {
        // The line reads number, name in brackets, state. The name may itself hold spaces and
        // brackets, so the last closing bracket is looked for, and the state is the letter two
        // places after it. An empty text means that the process is gone.
        const std::string stat = slurp("/proc/" + std::to_string(plotter) + "/stat");
        const auto close = stat.rfind(')');
        return !stat.empty() && close != std::string::npos && stat.substr(close + 2, 1) != "Z";
    };
    // The plotter's end follows the tool's a moment later, so it is given up to five seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(running()) << "gnuplot " << plotter << " outlived the tool";
    // After a failure the process is ended here, so that it does not stay behind on the machine.
    if (running()) kill(plotter, SIGKILL);
}

// Gives the tool a pseudo-terminal as its stderr and reads from the other end what a user would
// see, once with the bar and once with --quiet.
TEST(Progress, ABarOnATerminalUnlessQuiet)
{
    for (const bool quiet : {false, true}) {
        TempDir dir;
        int terminal = -1, side = -1;
        ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
        std::vector<std::string> args = {"--signal", "noise", "--seconds", "36000", "--tail", "0", dir / "wet.wav"};
        if (quiet) args.insert(args.begin(), "--quiet");
        const int null = open("/dev/null", O_WRONLY);
        const pid_t child = startTool(args, null, side);
        close(null);
        // The child has its own copy. With this one closed, the child's exit closes the last, and
        // the reading end can notice it.
        close(side);
        // The bar comes after a second of work; waiting somewhat longer shows whether it comes.
        const std::string seen = readFor(terminal, std::chrono::milliseconds(quiet ? 2500 : 20000),
                                         [](const std::string& s) { return s.find("%") != std::string::npos; });
        kill(child, SIGINT);
        // The bar's line is ended, not wiped, and the interrupt said on a line of its own.
        const std::string after = readFor(terminal, std::chrono::milliseconds(5000), [](const std::string& s) {
            // Waits for the end of the line too, since the message may arrive in pieces. The
            // search comes first, so back() is not called on an empty text.
            return s.find("interrupted; ") != std::string::npos && s.back() == '\n';
        });
        waitpid(child, nullptr, 0);
        close(terminal);
        if (quiet) {
            EXPECT_EQ(seen, "");
            // The terminal turns each newline into a carriage return and a newline. With --quiet
            // the bar is gone, but the interrupt is still reported.
            EXPECT_EQ(after, "mistvale-render: interrupted; " + dir / "wet.wav" + " was not written\r\n");
        } else {
            EXPECT_NE(seen.find("] "), std::string::npos) << seen;
            const auto message = after.find("mistvale-render: interrupted; ");
            ASSERT_NE(message, std::string::npos) << after;
            // The two characters before the message must end the bar's line, so that the message
            // does not run on behind the bar.
            EXPECT_EQ(after.substr(message - 2, 2), "\r\n") << after;
            EXPECT_EQ(after.find("\033[K", message), std::string::npos) << "the bar drawn again after the message";
        }
    }
}

TEST(Progress, NothingOnStderrWhenItIsNotATerminal)
{
    TempDir dir;
    const ToolRun run = runTool({"--signal", "noise", "--seconds", "30", "--tail", "0", dir / "wet.wav"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Nothing on stdout either: a render that succeeds into a file is silent.
    EXPECT_EQ(run.out, "");
}

// ---- The plot ----

// Each picture format its extension names, drawn by its own terminal; any other is refused.
TEST(Plot, IsDrawnInTheFormatItsExtensionNames)
{
    TempDir dir;
    const std::pair<const char*, std::string> formats[] = {
        {"ir.png", std::string("\x89PNG\r\n\x1a\n", 8)}, {"ir.svg", "<?xml"}, {"ir.pdf", "%PDF-"}, {"IR.SVG", "<?xml"}};
    // Each format is known by its first bytes, so a picture of the wrong kind under the right name
    // would fail. The name in capitals shows that the case of the extension does not matter.
    for (const auto& [name, magic] : formats) {
        SCOPED_TRACE(name);
        const ToolRun run = runTool({"--impulse", "--tail", "0.5", "--plot", dir / name, dir / "ir.wav"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(slurp(dir / name).substr(0, magic.size()), magic);
    }
    // The output has a new name because ir.wav is already there from the loop. That other.wav is
    // missing afterwards shows that the refusal came before any rendering.
    const ToolRun run = runTool({"--impulse", "--tail", "0.5", "--plot", dir / "ir.jpg", dir / "other.wav"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "mistvale-render: --plot draws into a .png, .svg or .pdf file, not '" + dir / "ir.jpg" + "'\n");
    EXPECT_FALSE(fs::exists(dir / "ir.jpg"));
    EXPECT_FALSE(fs::exists(dir / "other.wav"));
}

TEST(Plot, IsAPngOfTheExpectedSizeWithBothChannelsDrawn)
{
    TempDir dir;
    const ToolRun run = runTool({"--impulse", "--wider", "0.3", "--plot", dir / "ir.png", dir / "ir.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.names(), (std::set<std::string>{"ir.png", "ir.wav"}));

#if !MISTVALE_HAVE_PNG
    // The checks above have run by now, so a build without the library still tests that the plot
    // is made.
    GTEST_SKIP() << "built without libpng (libpng-dev): the image itself is not read";
#else
    png_image image{};
    // libpng's simplified interface wants the version set before the first call and the rest of
    // the struct zeroed.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "ir.png").c_str())) << image.message;
    // Has to stand between the two calls: it asks for three bytes a pixel whatever the file holds,
    // and the buffer's size below is worked out from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(image.width, static_cast<unsigned>(kPlotWidth));
    EXPECT_EQ(image.height, static_cast<unsigned>(kPlotHeight));

    // Pixels of each channel's colour in each quarter: the waveforms, both decay curves, both
    // energy envelopes.
    auto count = [&](unsigned colour, unsigned top, unsigned bottom) {
        int n = 0;
        for (unsigned y = top; y < bottom; ++y) {
            for (unsigned x = 0; x < image.width; ++x) {
                // Three bytes a pixel and no padding between rows, as the stride of 0 given above
                // means tightly packed.
                const unsigned char* p = &pixels[3 * (y * image.width + x)];
                // The colour is 0xRRGGBB. The shift is done before the mask, so this takes the top
                // byte, and the next two lines the others.
                const int dr = p[0] - static_cast<int>(colour >> 16 & 0xff);
                const int dg = p[1] - static_cast<int>(colour >> 8 & 0xff);
                const int db = p[2] - static_cast<int>(colour & 0xff);
                // Counts pixels within a distance of 20 from the colour, 400 being its square,
                // which allows for smoothed edges. A pixel off by 11 in each part counts (363),
                // and one off by 12 does not (432).
                if (dr * dr + dg * dg + db * db < 400) ++n;
            }
        }
        return n;
    };
    const unsigned quarter = image.height / 4;
    // A waveform fills an area and is held to thousands of pixels, while the curves below are thin
    // lines and are held to hundreds. These are lower bounds to show that something was drawn, not
    // its exact shape.
    EXPECT_GT(count(kLeftColour, 0, quarter), 3000) << "the left waveform";
    EXPECT_GT(count(kRightColour, quarter, 2 * quarter), 3000) << "the right waveform";
    EXPECT_GT(count(kLeftColour, 2 * quarter, 3 * quarter), 300) << "the left decay curve";
    EXPECT_GT(count(kRightColour, 2 * quarter, 3 * quarter), 300) << "the right decay curve";
    // Goes down to the image's height and not to four quarters, so rows left over by the division
    // are counted too.
    EXPECT_GT(count(kLeftColour, 3 * quarter, image.height), 300) << "the left energy envelope";
    EXPECT_GT(count(kRightColour, 3 * quarter, image.height), 300) << "the right energy envelope";
    // The other checks could pass with both channels drawn over each other. This one shows that
    // the top quarter belongs to the left channel, with a few stray pixels allowed.
    EXPECT_LT(count(kRightColour, 0, quarter), 100) << "the right channel in the left waveform's place";
#endif
}

}  // namespace

}  // namespace mistvale::tests
