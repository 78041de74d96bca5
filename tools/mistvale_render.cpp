// mistvale-render: drives the built plug-in file through its entry point, as a host does, to
// render audio files or generated signals, to save presets, and to measure impulse responses.
#include "dsp/parameters.h"
#include "host/hosted_effect.h"
#include "tools/audio_file.h"
#include "tools/decay_plot.h"
#include "tools/decay_report.h"
#include "tools/plugin_lookup.h"
#include "tools/preset_file.h"
#include "tools/render_loop.h"
#include "tools/safe_output.h"
#include "tools/test_signals.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* kExamples = R"(Examples:
  mistvale-render dry.wav wet.wav                    render a file (mono feeds both inputs)
  mistvale-render --replace 0.8 --wider 0.25 --bits 24 dry.flac wet.flac
  mistvale-render --preset hall.fxp --dry-wet 0.3 vocal.wav vocal-verb.wav
  mistvale-render --signal demo --seconds 4 demo-wet.wav
  mistvale-render --impulse --rate 48000 --plot ir.png ir.wav
  mistvale-render --replace 0.7 --save-preset long.fxp
  mistvale-render --info

After the input the plug-in gets silence until its output stays below -96 dBFS for half a
second (at most 60 s), or for exactly --tail seconds. Outputs are written to a temporary file
and renamed into place when complete.)";

class Failure {
public:
    explicit Failure(std::string message) : message(std::move(message)) {}
    std::string message;
};

[[noreturn]] void fail(const std::string& message)
{
    throw Failure(message);
}

double number(const std::string& option, const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        fail(option + " wants a number, not '" + text + "'");
    return value;
}

double numberWithin(const std::string& option, const std::string& text, double low, double high)
{
    const double value = number(option, text);
    if (value < low || value > high) {
        char range[96];
        std::snprintf(range, sizeof range, " is outside %g to %g", low, high);
        fail(option + " " + text + range);
    }
    return value;
}

long wholeWithin(const std::string& option, const std::string& text, long low, long high)
{
    const double value = numberWithin(option, text, static_cast<double>(low), static_cast<double>(high));
    if (value != std::floor(value)) fail(option + " wants a whole number, not '" + text + "'");
    return static_cast<long>(value);
}

std::string optionName(const ParameterInfo& p)
{
    std::string name = "--";
    for (const char* c = p.symbol; *c; ++c) name += *c == '_' ? '-' : *c;
    return name;
}

struct Settings {
    std::optional<std::string> plugin;
    bool info = false;
    std::optional<std::string> signal;
    std::optional<std::string> seconds;
    std::optional<std::string> rate;
    bool impulse = false;
    std::optional<std::string> plot;
    std::optional<std::string> savePreset;
    std::optional<std::string> preset;
    std::optional<std::string> parameters[kParameterCount];
    std::string precision = "32";
    std::optional<std::string> bits;
    std::string block = "512";
    std::optional<std::string> tail;
    bool quiet = false;
    bool bypass = false;
    std::vector<std::string> files;
};

struct LoadedPlugin {
    std::string path;
    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<HostedEffect> effect;
};

LoadedPlugin loadPlugin(const std::optional<std::string>& requested)
{
    LoadedPlugin p;
    if (requested) {
        p.path = *requested;
    } else {
        const auto candidates =
            pluginCandidates(MISTVALE_PLUGIN_PATH, MISTVALE_INSTALLED_PLUGIN_DIR, MISTVALE_PLUGIN_FILE);
        p.path = firstExisting(candidates);
        if (p.path.empty()) {
            std::string places;
            for (const auto& c : candidates) places += (places.empty() ? "" : ", ") + c;
            fail("found no " + std::string(MISTVALE_PLUGIN_FILE) + " (looked in " + places +
                 "); name one with --plugin");
        }
    }
    std::string error;
    p.library = PluginLibrary::load(p.path, &error);
    if (!p.library) fail("plug-in " + p.path + ": " + error);
    p.effect = HostedEffect::open(*p.library, error);
    if (!p.effect) fail("plug-in " + p.path + ": " + error);
    const AEffect& r = p.effect->record();
    if (r.numInputs != 2 || r.numOutputs != 2)
        fail("plug-in " + p.path + ": has " + std::to_string(r.numInputs) + " inputs and " +
             std::to_string(r.numOutputs) + " outputs, not two in and two out");
    if (!r.processReplacing) fail("plug-in " + p.path + ": has no processReplacing");
    return p;
}

void printInfo(HostedEffect& effect, const std::string& path)
{
    const AEffect& r = effect.record();
    std::printf("name      %s\nvendor    %s\nproduct   %s\nversion   %ld\ncategory  %ld\n", effect.effectName().c_str(),
                effect.vendorString().c_str(), effect.productString().c_str(),
                static_cast<long>(effect.vendorVersion()), static_cast<long>(effect.category()));
    std::printf("unique id 0x%08X '%s'\naudio     %d in, %d out\nflags     0x%X\nprogram   %s\n",
                static_cast<unsigned>(r.uniqueID), fourCharText(r.uniqueID).c_str(), r.numInputs, r.numOutputs,
                static_cast<unsigned>(r.flags), effect.programName().c_str());
    std::printf("parameters\n");
    for (VstInt32 i = 0; i < r.numParams; ++i)
        std::printf("  %d  %-8s %s %s\n", i, effect.parameterName(i).c_str(), effect.parameterDisplay(i).c_str(),
                    effect.parameterLabel(i).c_str());
    std::printf("file      %s\n", path.c_str());
}

void applyPreset(HostedEffect& effect, const std::string& path)
{
    // A folder opens as a stream of unknown, huge size.
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        fail("preset " + path + ": is a folder, not a preset");
    std::ifstream file(path, std::ios::binary);
    if (!file) fail("preset " + path + ": " + std::strerror(errno));
    file.seekg(0, std::ios::end);
    const auto size = static_cast<long long>(file.tellg());
    if (size > (1 << 20)) fail("preset " + path + ": too large to be a preset");
    file.seekg(0);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Preset preset;
    std::string error;
    if (!parsePreset(bytes, preset, error)) fail("preset " + path + ": " + error);
    const AEffect& r = effect.record();
    if (preset.uniqueId != r.uniqueID)
        fail("preset " + path + ": is for the plug-in '" + fourCharText(preset.uniqueId) + "', not '" +
             fourCharText(r.uniqueID) + "'");
    if (preset.opaqueChunk) {
        if (!(r.flags & effFlagsProgramChunks))
            fail("preset " + path + ": holds a chunk, which this plug-in does not take");
        const std::size_t own = effect.chunk(true).size();
        if (preset.chunk.size() < own)
            fail("preset " + path + ": its chunk has " + std::to_string(preset.chunk.size()) +
                 " bytes, the plug-in's " + std::to_string(own));
        effect.setChunk(preset.chunk, true);
        return;
    }
    if (preset.parameterCount != r.numParams)
        fail("preset " + path + ": holds " + std::to_string(preset.parameterCount) + " parameters, the plug-in has " +
             std::to_string(r.numParams));
    for (std::size_t i = 0; i < preset.parameters.size(); ++i) {
        const float value = preset.parameters[i];
        if (!(value >= 0.0f && value <= 1.0f))
            fail("preset " + path + ": parameter " + std::to_string(i) + " is " + std::to_string(value) +
                 ", outside 0 to 1");
    }
    for (std::size_t i = 0; i < preset.parameters.size(); ++i)
        effect.setParameter(static_cast<VstInt32>(i), preset.parameters[i]);
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::string error;
    auto pending = PendingFile::create(path, error);
    if (!pending) fail(error);
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(pending->fd(), bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("cannot write " + path + ": " + std::strerror(errno));
        at += static_cast<std::size_t>(n);
    }
    if (!pending->commit(error)) fail(error);
}

class FileSource : public FrameSource {
public:
    explicit FileSource(std::unique_ptr<AudioReader> reader) : reader(std::move(reader)) {}
    std::size_t read(double* left, double* right, std::size_t count) override
    {
        return reader->read(left, right, count);
    }
    bool failed() const override { return reader->failed(); }
    std::uint64_t frames() const override { return reader->frames(); }

private:
    std::unique_ptr<AudioReader> reader;
};

std::string settingsTitle(HostedEffect& effect, double rate, bool doublePath)
{
    std::string title = "Mistvale impulse response:";
    for (VstInt32 i = 0; i < effect.record().numParams; ++i)
        title += (i ? ", " : " ") + effect.parameterName(i) + " " + effect.parameterDisplay(i);
    char tail[64];
    std::snprintf(tail, sizeof tail, "; %g Hz, %s path", rate, doublePath ? "64-bit" : "32-bit");
    return title + tail;
}

// Parses the command line into `s`; an exit status for --help, else -1.
int parseCommandLine(int argc, char** argv, Settings& s)
{
    CLI::App app{"Renders audio through the Mistvale plug-in file, as a host does, and measures its impulse "
                 "response.",
                 "mistvale-render"};
    app.footer(kExamples);
    app.get_formatter()->column_width(34);
    app.add_option("INPUT OUTPUT", s.files,
                   "the file to render and the file to write, or OUTPUT alone with --signal or --impulse")
        ->type_name("");
    app.add_option("--plugin", s.plugin, "the plug-in file (default: the build's, the install's, then the VST folders)")
        ->type_name("FILE");
    app.add_flag("--info", s.info, "show what a host sees of the plug-in, and which file was loaded");
    app.add_option("--signal", s.signal, "render a generated signal: impulse, noise, silence or demo")
        ->type_name("KIND");
    app.add_option("--seconds", s.seconds, "length of the generated signal (default 4)")->type_name("S");
    app.add_option("--rate", s.rate, "sample rate of a generated signal or impulse (default 44100)")->type_name("HZ");
    app.add_flag("--impulse", s.impulse, "render the impulse response and print its decay times");
    app.add_option("--plot", s.plot, "with --impulse: draw waveforms and decay curves into a PNG")
        ->type_name("FILE.png");
    app.add_option("--save-preset", s.savePreset, "write the settings as a preset and render nothing")
        ->type_name("FILE.fxp");
    app.add_option("--preset", s.preset, "apply a preset first (any setting given as well overrides it)")
        ->type_name("FILE.fxp");
    for (int i = 0; i < kParameterCount; ++i) {
        char help[96];
        std::snprintf(help, sizeof help, "\"%s\", %g to %g", kParameters[i].name,
                      static_cast<double>(kParameters[i].minimum), static_cast<double>(kParameters[i].maximum));
        app.add_option(optionName(kParameters[i]), s.parameters[i], help)->type_name("V");
    }
    app.add_option("--precision", s.precision, "32: processReplacing, 64: processDoubleReplacing (default 32)")
        ->type_name("32|64");
    app.add_option("--bits", s.bits, "output samples: 16, 24, 32, float or double (default float; FLAC 24, Ogg Vorbis)")
        ->type_name("B");
    app.add_option("--block", s.block, "frames per processing call (default 512)")->type_name("N");
    app.add_option("--tail", s.tail, "render exactly this much after the input, instead of until quiet")
        ->type_name("S");
    app.add_flag("--quiet", s.quiet, "no progress bar");
    app.add_flag("--bypass", s.bypass, "write the input or signal as it is, through no plug-in and with no tail");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        fail(std::string(e.what()) + " (see --help)");
    }
    return -1;
}

// Whether the options fit together and with the files given.
void checkCombination(const Settings& s)
{
    const bool generated = s.signal.has_value() || s.impulse;
    if (s.files.size() > 2) fail("too many files: give INPUT OUTPUT, or OUTPUT alone with --signal or --impulse");
    if (s.signal && s.impulse) fail("--signal and --impulse exclude each other");
    if (s.plot && !s.impulse) fail("--plot draws an impulse response: add --impulse");
    if (s.seconds && !s.signal) fail("--seconds sets the length of a --signal");
    if (s.rate && !generated) fail("--rate is for --signal and --impulse; an input file brings its own rate");
    if (s.bypass && (s.info || s.savePreset || s.impulse || s.preset || s.tail))
        fail("--bypass writes the signal as it is: it takes no --info, --save-preset, --impulse, --preset or --tail");
    if (s.info || s.savePreset) {
        const std::string what = s.info ? "--info" : "--save-preset";
        if (!s.files.empty()) fail(what + " takes no audio files");
        if (generated) fail(what + " renders nothing");
    } else if (generated) {
        if (s.files.size() != 1) fail("give one OUTPUT file with " + std::string(s.impulse ? "--impulse" : "--signal"));
    } else if (s.files.size() != 2) {
        fail(s.files.empty() ? "nothing to do: give INPUT OUTPUT, or see --help"
                             : "give both INPUT and OUTPUT (or --signal KIND OUTPUT, or --impulse OUTPUT)");
    }
}

// A writer into a new pending file for `output`; the caller commits `pending` once the writer is closed.
std::unique_ptr<AudioWriter> openOutput(const std::string& output, int fileFormat, double rate,
                                        std::unique_ptr<PendingFile>& pending)
{
    std::string error;
    pending = PendingFile::create(output, error);
    if (!pending) fail(error);
    auto writer = AudioWriter::open(pending->release(), output, fileFormat, static_cast<int>(rate), error);
    if (!writer) fail(error);
    return writer;
}

// The source unprocessed, for hearing what goes in.
void writeUnprocessed(FrameSource& source, const std::string& output, int fileFormat, double rate)
{
    std::unique_ptr<PendingFile> pending;
    const auto writer = openOutput(output, fileFormat, rate, pending);
    std::string error;
    std::vector<double> left(4096), right(4096);
    while (const std::size_t n = source.read(left.data(), right.data(), left.size()))
        if (!writer->write(left.data(), right.data(), n)) break;
    if (source.failed()) fail("reading the input failed part way through");
    if (!writer->close(error) || !pending->commit(error)) fail(output + ": " + error);
}

// Renders into `output`; with `analyse`, also prints the decay table and draws `plot` if given.
void renderOutput(HostedEffect& effect, FrameSource& source, double rate, const RenderSettings& settings,
                  const std::string& output, int fileFormat, bool analyse, const std::optional<std::string>& plot)
{
    effect.setSampleRate(static_cast<float>(rate));
    effect.setBlockSize(settings.block);
    effect.resume();

    std::unique_ptr<PendingFile> pending;
    const auto writer = openOutput(output, fileFormat, rate, pending);
    std::string error;
    // The plot's file before the render, so that a plot that cannot be written costs no render.
    std::unique_ptr<PendingFile> png;
    if (plot) {
        png = PendingFile::create(*plot, error);
        if (!png) fail(error);
        close(png->release());
    }
    std::vector<double> keptL, keptR;
    const FrameSink sink = [&](const double* left, const double* right, std::size_t n) {
        if (analyse) {
            keptL.insert(keptL.end(), left, left + n);
            keptR.insert(keptR.end(), right, right + n);
        }
        return writer->write(left, right, n);
    };
    RenderResult result;
    if (!render(effect, rate, source, sink, settings, result, error)) fail(error);
    if (result.tailCut)
        std::fprintf(stderr,
                     "mistvale-render: the tail still rang after %g s and was cut there (--tail sets its length)\n",
                     kTailCapSeconds);
    if (!writer->close(error)) fail(output + ": " + error);
    if (!analyse) {
        if (!pending->commit(error)) fail(error);
        return;
    }

    const ChannelDecay left = measureChannel(keptL, rate);
    const ChannelDecay right = measureChannel(keptR, rate);
    const std::string title = settingsTitle(effect, rate, settings.doublePath);
    if (png && !plotDecay(png->path(), title, keptL, keptR, left, right, rate, error)) fail(error);
    if (!pending->commit(error) || (png && !png->commit(error))) fail(error);
    std::printf("%s\n%s", title.c_str(), decayTable(left, right).c_str());
}

int run(int argc, char** argv)
{
    Settings s;
    if (const int status = parseCommandLine(argc, argv, s); status >= 0) return status;
    checkCombination(s);

    float values[kParameterCount] = {};
    for (int i = 0; i < kParameterCount; ++i)
        if (s.parameters[i])
            values[i] = static_cast<float>(numberWithin(optionName(kParameters[i]), *s.parameters[i],
                                                        kParameters[i].minimum, kParameters[i].maximum));
    if (s.precision != "32" && s.precision != "64") fail("--precision is 32 or 64, not '" + s.precision + "'");
    SampleFormat format = SampleFormat::automatic;
    if (s.bits && !parseSampleFormat(*s.bits, format))
        fail("--bits is 16, 24, 32, float or double, not '" + *s.bits + "'");
    RenderSettings settings;
    settings.block = static_cast<int>(wholeWithin("--block", s.block, 1, 1 << 16));
    settings.doublePath = s.precision == "64";
    if (s.tail) settings.tailSeconds = numberWithin("--tail", *s.tail, 0.0, 3600.0);
    settings.progress = !s.quiet && isatty(STDERR_FILENO);
    const double seconds = s.seconds ? numberWithin("--seconds", *s.seconds, 0.0, 24 * 3600.0) : 4.0;
    double rate = s.rate ? static_cast<double>(wholeWithin("--rate", *s.rate, 1000, 768000)) : 44100.0;
    std::unique_ptr<FrameSource> source;
    if (s.signal) {
        source = testSignal(*s.signal, seconds, rate);
        if (!source) fail("--signal is impulse, noise, silence or demo, not '" + *s.signal + "'");
    } else if (s.impulse) {
        source = testSignal("impulse", 0.0, rate);
    }

    // Files: the output must be writable in its format and must not be the input.
    std::string output;
    int fileFormat = 0;
    if (!s.info && !s.savePreset) {
        std::string error;
        output = s.files.back();
        fileFormat = soundFileFormat(output, format, error);
        if (!fileFormat) fail(error);
        if (s.plot && (*s.plot == output || sameFile(*s.plot, output))) fail("--plot and the output name one file");
        if (!source) {
            const std::string& input = s.files.front();
            if (input == output || sameFile(input, output))
                fail(output + " is the input itself: choose another output");
            auto reader = AudioReader::open(input, error);
            if (!reader) fail(error);
            rate = reader->sampleRate();
            source = std::make_unique<FileSource>(std::move(reader));
        }
    }
    if (s.bypass) {
        writeUnprocessed(*source, output, fileFormat, rate);
        return 0;
    }

    // The plug-in's first instance: in a fresh process its noise seeds are the C runtime's first draws.
    LoadedPlugin plugin = loadPlugin(s.plugin);
    HostedEffect& effect = *plugin.effect;
    if (s.info) {
        printInfo(effect, plugin.path);
        return 0;
    }
    const AEffect& record = effect.record();
    if (settings.doublePath && (!(record.flags & effFlagsCanDoubleReplacing) || !record.processDoubleReplacing))
        fail("plug-in " + plugin.path + ": has no 64-bit processing (processDoubleReplacing)");
    if (s.preset) applyPreset(effect, *s.preset);
    for (int i = 0; i < kParameterCount && i < record.numParams; ++i)
        if (s.parameters[i]) effect.setParameter(i, values[i]);
    if (s.savePreset) {
        writeBytes(*s.savePreset, chunkPreset(record.uniqueID, record.version, record.numParams, effect.programName(),
                                              effect.chunk(true)));
        return 0;
    }
    renderOutput(effect, *source, rate, settings, output, fileFormat, s.impulse, s.plot);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    removePendingFilesOnInterrupt();
    try {
        return run(argc, argv);
    } catch (const Failure& f) {
        std::fprintf(stderr, "mistvale-render: %s\n", f.message.c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "mistvale-render: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mistvale-render: %s\n", e.what());
    }
    return 1;
}
