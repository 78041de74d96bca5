// What the render tool's tests share: the built tool started as a user starts it (a fresh process
// each time, so its instances take the C runtime's first draws, as after srand(1)), scratch
// folders, audio files read and written through libsndfile, and the same render made through our
// host directly, to compare with the tool's sample for sample.
#pragma once

#include "dsp/chosen_values.h"
#include "dsp/parameters.h"
#include "tests/support/audio_file.h"
#include "tests/support/plugin_under_test.h"
#include "tests/support/seeded_random.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <sndfile.h>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace mistvale::tests {

using namespace dsp;
using namespace formats::vst2;
using namespace host;

namespace fs = std::filesystem;

// ---- Running the tool ----

struct ToolRun {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

struct RunOptions {
    std::vector<std::string> environment;  // NAME=value settings
    std::string folder;                    // the working folder, if not this one
    std::string input;                     // a file for the standard input ("": /dev/null)
    std::optional<std::string> piped;      // instead, bytes fed into the standard input through a pipe
    std::string output;                    // a file for the standard output ("": captured in `out`)
    std::chrono::seconds timeout{120};     // then the tool is killed (status 128 + SIGKILL)
    long long fileSizeLimit = -1;          // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
};

// The tool under test: the build's, or the one MISTVALE_RENDER_TOOL_UNDER_TEST names (to see a
// test fail on an older build of it).
std::string toolPath();

pid_t startTool(std::vector<std::string> args, int stdoutFd, int stderrFd,
                const std::vector<std::string>& environment = {}, const std::string& folder = "", int stdinFd = -1,
                long long fileSizeLimit = -1);
ToolRun runTool(const std::vector<std::string>& args, const RunOptions& options);
ToolRun runTool(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                const std::string& folder = "");

// Lines of `text` (without their ends).
std::size_t lineCount(const std::string& text);

class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::set<std::string> names() const;
    std::string path;
};

std::string slurp(const std::string& path);

// Reads what arrives on `fd` (a terminal's other side, say) within `wait`, or until `enough` says
// stop.
std::string readFor(int fd, std::chrono::milliseconds wait, const std::function<bool(const std::string&)>& enough);
void writeText(const std::string& path, const std::string& text);

// ---- Audio files ----

using Audio = AudioFile;

Audio readAudio(const std::string& path);
void writeFloatFile(const std::string& path, const Audio& a, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT);

// Two WAV forms written byte by byte, independently of libsndfile: 24-bit PCM, and 32-bit float
// in a WAVE_FORMAT_EXTENSIBLE header.
std::string wavBytes(const Audio& a, bool extensible);

// 24-bit PCM WAV bytes whose RIFF and data sizes hold what a streaming writer puts there: the
// data size `dataSize` (0x7FFFF000, say) and the RIFF size 36 more.
std::string streamedWavBytes(const Audio& a, std::uint32_t dataSize);

// Noise with a stretch of exact silence in the middle, where the plug-in's input guard draws on
// its noise states: only equal seeds give equal output there. `quantum` rounds to a grid,
// `level` is the noise's peak.
Audio testInput(std::size_t frames, int rate, int channels, double quantum = 0.0, double level = 0.3);

// ---- The same render through the host library ----

struct Settings {
    ParameterValues values = kDefaultParameterValues;
    bool doublePath = false;
    int block = 512;
};

// The defaults with the values chosen by id (withValues).
Settings with(std::initializer_list<ChosenValue> values, bool doublePath = false, int block = 512);

// The input's frames, then silence up to `frames`, through a new instance seeded as the tool's.
Audio hostRender(const Audio& in, std::size_t frames, const Settings& s);

void expectSameSamples(const Audio& tool, const Audio& host);

// The tool's options for `s`.
std::vector<std::string> settingArgs(const Settings& s);

// The automatic tail: the output ends half a second after its last frame at or above -96 dBFS.
void expectAutomaticTail(const Audio& out, std::size_t inputFrames);

}  // namespace mistvale::tests
