// mistvale-render: drives the built plug-in file through its entry point, as a host does, to
// render audio files (one, or a batch side by side), streams or generated signals, to save and
// list presets, and to measure impulse responses.
#include "dsp/parameters.h"
#include "host/hosted_effect.h"
#include "presets/factory_presets.h"
#include "product/identity.h"
#include "tools/closest_match.h"
#include "tools/console.h"
#include "tools/failure.h"
#include "tools/plugin_lookup.h"
#include "tools/progress.h"
#include "tools/render/audio_file.h"
#include "tools/render/containers.h"
#include "tools/render/preset_file.h"
#include "tools/render/safe_output.h"
#include "tools/render/test_signals.h"
#include "tools/render_job.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* kExamples = R"(Examples (in the folder the demo renders into, build/demo):
  mistvale-render dry.wav wet.wav                    render a file (mono feeds both inputs)
  mistvale-render --preset Hall --dry-wet 0.3 dry.wav hall.wav
  mistvale-render --replace 0.1 --bits 16 --normalize dry.wav loud.wav
  mistvale-render -o verb/ --jobs 4 dry.wav wet.wav  several files, side by side
  mistvale-render --type flac - - < dry.wav > wet.flac
  mistvale-render --impulse --rate 48000 --plot ir.png ir.wav
  mistvale-render --list-presets

After the input the plug-in gets silence until its output stays below -96 dBFS for half a
second (at most 60 s), or for exactly --tail seconds. Outputs are written to a temporary file
and renamed into place when complete.)";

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

// A decibel value as a factor.
double fromDecibels(double db)
{
    return std::pow(10.0, db / 20.0);
}

struct Settings {
    std::optional<std::string> plugin;
    bool info = false;
    bool version = false;
    bool listPresets = false;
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
    std::optional<std::string> type;
    std::string block = "512";
    std::optional<std::string> tail;
    std::optional<std::string> gain;
    bool normalize = false;
    std::optional<std::string> peak;
    std::optional<std::string> outputDir;
    std::optional<std::string> jobs;
    bool quiet = false;
    bool bypass = false;
    std::vector<std::string> files;
};

// The option a mistyped one is nearest to, for CLI11's complaint about arguments it did not expect.
std::string unknownOption(const CLI::App& app, int argc, char** argv)
{
    std::vector<std::string> known;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) known.push_back("--" + name);
        for (const std::string& name : option->get_snames()) known.push_back("-" + name);
    }
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--") break;
        if (word.size() < 2 || word[0] != '-') continue;
        word = word.substr(0, word.find('='));
        if (std::find(known.begin(), known.end(), word) != known.end()) continue;
        const std::string near = closestMatch(word, known);
        return "unknown option " + word + (near.empty() ? "" : "; did you mean " + near + "?");
    }
    return "";
}

// Parses the command line into `s`; an exit status for --help, else -1.
int parseCommandLine(int argc, char** argv, Settings& s)
{
    CLI::App app{"Renders audio through the Mistvale plug-in file, as a host does, and measures its impulse "
                 "response.",
                 "mistvale-render"};
    app.footer(kExamples);
    app.get_formatter()->column_width(34);
    app.add_option("FILES", s.files,
                   "INPUT OUTPUT; OUTPUT alone with --signal or --impulse; inputs with -o; - is the standard "
                   "input or output")
        ->type_name("");
    app.add_option("-o,--output-dir", s.outputDir, "render every input into this folder, under its own name")
        ->type_name("DIR");
    app.add_option("--jobs", s.jobs, "files rendered side by side with -o (default: the cores)")->type_name("N");
    app.add_option("--type", s.type, "the output's container, whatever its name: " + containerTypes())
        ->type_name("TYPE");
    app.add_option("--plugin", s.plugin, "the plug-in file (default: the build's, the install's, then the VST folders)")
        ->type_name("FILE");
    app.add_flag("--info", s.info, "show what a host sees of the plug-in with these settings, and which file");
    app.add_flag("--version", s.version, "print the tool's version");
    app.add_flag("--list-presets", s.listPresets, "list the factory presets");
    app.add_option("--signal", s.signal, "render a generated signal: impulse, noise, silence or demo")
        ->type_name("KIND");
    app.add_option("--seconds", s.seconds, "length of the generated signal (default 4)")->type_name("S");
    app.add_option("--rate", s.rate, "sample rate of a generated signal or impulse (default 44100)")->type_name("HZ");
    app.add_flag("--impulse", s.impulse, "render the impulse response and print its decay times");
    app.add_option("--plot", s.plot, "with --impulse: draw waveforms, decay curves and energy into a PNG")
        ->type_name("FILE.png");
    app.add_option("--save-preset", s.savePreset, "write the settings as a preset and render nothing")
        ->type_name("FILE.fxp");
    app.add_option("--preset", s.preset, "a factory preset's name, or a preset file, applied first")
        ->type_name("NAME|FILE");
    for (int i = 0; i < kParameterCount; ++i) {
        char help[96];
        std::snprintf(help, sizeof help, "\"%s\", %g to %g", kParameters[i].name,
                      static_cast<double>(kParameters[i].minimum), static_cast<double>(kParameters[i].maximum));
        app.add_option(optionName(kParameters[i]), s.parameters[i], help)->type_name("V");
    }
    app.add_option("--precision", s.precision, "32: processReplacing, 64: processDoubleReplacing (default 32)")
        ->type_name("32|64");
    app.add_option("--bits", s.bits, "output samples: 16, 24, 32, float or double (default float, else 24 or 16)")
        ->type_name("B");
    app.add_option("--block", s.block, "frames per processing call (default 512)")->type_name("N");
    app.add_option("--tail", s.tail, "render exactly this much after the input, instead of until quiet")
        ->type_name("S");
    app.add_option("--gain", s.gain, "scale the output by this many decibels")->type_name("DB");
    app.add_flag("--normalize", s.normalize, "bring the output's peak to --peak (a second pass)");
    app.add_option("--peak", s.peak, "the peak --normalize brings the output to (default -1 dBFS)")->type_name("DB");
    app.add_flag("--quiet", s.quiet, "no progress bar");
    app.add_flag("--bypass", s.bypass, "write the input or signal as it is, through no plug-in and with no tail");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        const std::string unknown = unknownOption(app, argc, argv);
        fail((unknown.empty() ? std::string(e.what()) : unknown) + " (see --help)");
    }
    return -1;
}

// Whether the options fit together and with the files given.
void checkCombination(const Settings& s)
{
    const bool generated = s.signal.has_value() || s.impulse;
    const bool batch = s.outputDir.has_value();
    if (s.signal && s.impulse) fail("--signal and --impulse exclude each other");
    if (s.plot && !s.impulse) fail("--plot draws an impulse response: add --impulse");
    if (s.seconds && !s.signal) fail("--seconds sets the length of a --signal");
    if (s.rate && !generated) fail("--rate is for --signal and --impulse; an input file brings its own rate");
    if (s.peak && !s.normalize) fail("--peak is the level of --normalize: add --normalize");
    if (s.gain && s.normalize) fail("--gain and --normalize exclude each other: --normalize sets the level");
    if (s.jobs && !batch) fail("--jobs is for a batch: add -o DIR");
    if (s.bypass && (s.info || s.savePreset || s.impulse || s.preset || s.tail || s.gain || s.normalize))
        fail("--bypass writes the signal as it is: it takes no --info, --save-preset, --impulse, --preset, --tail, "
             "--gain or --normalize");
    const bool noAudio = s.info || s.savePreset || s.listPresets;
    if (noAudio) {
        const std::string what = s.info ? "--info" : s.savePreset ? "--save-preset" : "--list-presets";
        if (!s.files.empty() || batch) fail(what + " takes no audio files");
        if (generated) fail(what + " renders nothing");
        return;
    }
    if (batch) {
        if (generated) fail("-o renders input files; --signal and --impulse write one OUTPUT");
        if (s.files.empty()) fail("give the input files to render into " + *s.outputDir);
        if (std::count(s.files.begin(), s.files.end(), "-") > 0) fail("a batch reads files, not the standard input");
        return;
    }
    if (generated) {
        if (s.files.size() != 1) fail("give one OUTPUT file with " + std::string(s.impulse ? "--impulse" : "--signal"));
        if (s.impulse && isStandardStream(s.files[0]))
            fail("--impulse prints its table on the standard output: give a file as OUTPUT");
        return;
    }
    if (s.files.size() > 2) fail("too many files: give INPUT OUTPUT, or -o DIR before several inputs");
    if (s.files.size() != 2)
        fail(s.files.empty() ? "nothing to do: give INPUT OUTPUT, or see --help"
                             : "give both INPUT and OUTPUT (or --signal KIND OUTPUT, or --impulse OUTPUT)");
}

struct LoadedPlugin {
    std::string path;
    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<HostedEffect> probe;  // for --info, --save-preset and the checks before rendering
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
    p.probe = freshInstance(*p.library, error);
    if (!p.probe) fail("plug-in " + p.path + ": " + error);
    const AEffect& r = p.probe->record();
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

void listPresets()
{
    for (const FactoryPreset& preset : kFactoryPresets) {
        std::printf("%-10s %s\n          ", preset.name, preset.description);
        for (int i = 0; i < kParameterCount; ++i)
            std::printf("%s %s %.2f", i ? "," : "", kParameters[i].name, static_cast<double>(preset.values[i]));
        std::printf("\n");
    }
}

// A value with a slash or ending in .fxp is a file, anything else a factory preset's name.
bool namesPresetFile(const std::string& value)
{
    return value.find('/') != std::string::npos ||
           (value.size() >= 4 && strcasecmp(value.c_str() + value.size() - 4, ".fxp") == 0);
}

// The preset into `plan`, checked against the plug-in's own `probe` (which gets it too).
void choosePreset(const std::string& value, HostedEffect& probe, RenderPlan& plan)
{
    const AEffect& r = probe.record();
    if (!namesPresetFile(value)) {
        const FactoryPreset* preset = factoryPreset(value);
        if (!preset) {
            std::vector<std::string> names;
            for (const FactoryPreset& p : kFactoryPresets) names.push_back(p.name);
            const std::string near = closestMatch(value, names);
            fail("no factory preset is called '" + value + "'" + (near.empty() ? "" : "; did you mean " + near + "?") +
                 " (--list-presets lists them; a file needs a slash or .fxp)");
        }
        for (int i = 0; i < kParameterCount && i < r.numParams; ++i)
            plan.presetValues.emplace_back(i, preset->values[i]);
        probe.setProgramName(preset->name);
        applySettings(probe, plan);
        return;
    }
    std::vector<unsigned char> bytes;
    std::string error;
    if (!readPresetFile(value, bytes, error)) fail("preset " + value + ": " + error);
    Preset preset;
    if (!parsePreset(bytes, preset, error)) fail("preset " + value + ": " + error);
    if (preset.uniqueId != r.uniqueID)
        fail("preset " + value + ": is for the plug-in '" + fourCharText(preset.uniqueId) + "', not '" +
             fourCharText(r.uniqueID) + "'");
    if (preset.opaqueChunk) {
        if (!(r.flags & effFlagsProgramChunks))
            fail("preset " + value + ": holds a chunk, which this plug-in does not take");
        const std::size_t own = probe.chunk(true).size();
        if (preset.chunk.size() < own)
            fail("preset " + value + ": its chunk has " + std::to_string(preset.chunk.size()) +
                 " bytes, the plug-in's " + std::to_string(own));
        plan.presetChunk = preset.chunk;
    } else {
        if (preset.parameterCount != r.numParams)
            fail("preset " + value + ": holds " + std::to_string(preset.parameterCount) +
                 " parameters, the plug-in has " + std::to_string(r.numParams));
        for (std::size_t i = 0; i < preset.parameters.size(); ++i) {
            const float v = preset.parameters[i];
            if (!(v >= 0.0f && v <= 1.0f))
                fail("preset " + value + ": parameter " + std::to_string(i) + " is " + std::to_string(v) +
                     ", outside 0 to 1");
            plan.presetValues.emplace_back(static_cast<int>(i), v);
        }
    }
    applySettings(probe, plan);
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

int coreCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The output format for `output`: --type's container, else its extension's.
OutputFormat formatFor(const std::string& output, const Settings& s, SampleFormat bits, std::uint64_t testLimit)
{
    const Container* container = nullptr;
    if (s.type) {
        container = containerOfType(*s.type);
        if (!container) {
            std::vector<std::string> types;
            std::istringstream all(containerTypes());
            for (std::string t; all >> t;) types.push_back(t);
            const std::string near = closestMatch(*s.type, types);
            fail("--type is one of " + containerTypes() + ", not '" + *s.type + "'" +
                 (near.empty() ? "" : "; did you mean " + near + "?"));
        }
    } else if (isStandardStream(output)) {
        fail("the standard output has no extension: name its container with --type (" + containerTypes() + ")");
    } else {
        container = containerOfName(output);
        if (!container)
            fail("cannot tell the audio format of " + output + " from its extension (use --type, or one of " +
                 containerTypes() + ")");
    }
    std::string error;
    const OutputFormat format = outputFormat(*container, bits, testLimit, error);
    if (!format.container) fail(error);
    return format;
}

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The batch's outputs: each input's name in the folder, with --type's extension if given.
std::vector<RenderTask> batchTasks(const Settings& s, SampleFormat bits, std::uint64_t testLimit)
{
    const std::string folder = *s.outputDir;
    // Made if missing (its parent must exist): a batch's folder is often new.
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 && mkdir(folder.c_str(), 0777) != 0)
        fail("cannot make the folder " + folder + ": " + std::strerror(errno));
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) fail(folder + ": is not a folder");
    std::vector<RenderTask> tasks;
    std::set<std::string> outputs;
    for (const std::string& input : s.files) {
        std::string name = baseName(input);
        if (name.empty() || name == "." || name == "..") fail(input + ": names a folder, not a file");
        if (s.type) {
            const Container* container = containerOfType(*s.type);
            const auto dot = name.find_last_of('.');
            if (container)
                name = (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "." +
                       outputExtension(*container);
        }
        RenderTask task;
        task.input = input;
        task.output = folder + (folder.back() == '/' ? "" : "/") + name;
        task.format = formatFor(task.output, s, bits, testLimit);
        if (!outputs.insert(task.output).second)
            fail("two inputs would both be written to " + task.output + ": rename one");
        if (sameFile(input, task.output)) fail(task.output + " is the input itself: choose another output folder");
        tasks.push_back(task);
    }
    return tasks;
}

// Runs the tasks on `jobs` threads, the progress bar drawn here; the number that failed. Each
// failure is said with the file's name, and the others go on.
std::size_t runTasks(const PluginLibrary* library, const RenderPlan& plan, const std::vector<RenderTask>& tasks,
                     int jobs, bool bar)
{
    Progress progress(tasks.size());
    std::atomic<std::size_t> next{0}, failed{0}, running{0};
    std::mutex doneLock;
    std::condition_variable doneSignal;
    auto worker = [&] {
        for (std::size_t i; (i = next++) < tasks.size();) {
            const RenderTask& task = tasks[i];
            try {
                renderTask(library, plan, task, &progress);
            } catch (const Failure& f) {
                ++failed;
                const std::string& name = task.input.empty() ? task.output : task.input;
                const bool named = tasks.size() == 1 || f.message.find(name) != std::string::npos;
                console::say(named ? f.message : name + ": " + f.message);
            } catch (const std::bad_alloc&) {
                ++failed;
                console::say((tasks.size() > 1 ? task.input + ": " : "") + "out of memory");
            }
            progress.fileDone();
        }
        std::lock_guard<std::mutex> lock(doneLock);
        --running;
        doneSignal.notify_all();
    };
    const int threads = std::max(1, std::min<int>(jobs, static_cast<int>(tasks.size())));
    running = static_cast<std::size_t>(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
    {
        std::unique_lock<std::mutex> lock(doneLock);
        while (running > 0) {
            doneSignal.wait_for(lock, std::chrono::milliseconds(100));
            if (bar && running > 0) {
                const std::string text = progress.text();
                if (!text.empty()) console::drawBar(text);
            }
        }
    }
    for (std::thread& t : pool) t.join();
    if (bar) console::clearBar();
    return failed;
}

int run(int argc, char** argv)
{
    Settings s;
    if (const int status = parseCommandLine(argc, argv, s); status >= 0) return status;
    if (s.version) {
        std::printf("mistvale-render %s\n", kProductVersionText);
        return 0;
    }
    checkCombination(s);
    if (s.listPresets) {
        listPresets();
        return 0;
    }

    RenderPlan plan;
    for (int i = 0; i < kParameterCount; ++i)
        if (s.parameters[i])
            plan.values.emplace_back(i,
                                     static_cast<float>(numberWithin(optionName(kParameters[i]), *s.parameters[i],
                                                                     kParameters[i].minimum, kParameters[i].maximum)));
    if (s.precision != "32" && s.precision != "64") fail("--precision is 32 or 64, not '" + s.precision + "'");
    SampleFormat bits = SampleFormat::automatic;
    if (s.bits && !parseSampleFormat(*s.bits, bits))
        fail("--bits is 16, 24, 32, float or double, not '" + *s.bits + "'");
    plan.render.block = static_cast<int>(wholeWithin("--block", s.block, 1, 1 << 16));
    plan.render.doublePath = s.precision == "64";
    if (s.tail) plan.render.tailSeconds = numberWithin("--tail", *s.tail, 0.0, 3600.0);
    if (s.gain) plan.gain = fromDecibels(numberWithin("--gain", *s.gain, -100.0, 100.0));
    if (s.normalize) plan.normalizePeak = fromDecibels(s.peak ? numberWithin("--peak", *s.peak, -100.0, 0.0) : -1.0);
    plan.bypass = s.bypass;
    plan.impulse = s.impulse;
    plan.plot = s.plot;
    plan.seconds = s.seconds ? numberWithin("--seconds", *s.seconds, 0.0, 24 * 3600.0) : 4.0;
    plan.rate = s.rate ? static_cast<double>(wholeWithin("--rate", *s.rate, kMinimumRate, kMaximumRate)) : 44100.0;
    plan.signal = s.impulse ? "impulse" : s.signal.value_or("");
    if (s.impulse) plan.seconds = 0.0;
    const char* limit = std::getenv("MISTVALE_RENDER_TEST_SIZE_LIMIT");  // lets a test reach the limits
    const std::uint64_t testLimit = limit ? std::strtoull(limit, nullptr, 10) : 0;

    // The files: each output writable in its format, none the input.
    std::vector<RenderTask> tasks;
    if (s.outputDir) {
        tasks = batchTasks(s, bits, testLimit);
    } else if (!s.info && !s.savePreset) {
        RenderTask task;
        task.output = s.files.back();
        task.format = formatFor(task.output, s, bits, testLimit);
        if (s.plot && (*s.plot == task.output || sameFile(*s.plot, task.output)))
            fail("--plot and the output name one file");
        if (!s.signal && !s.impulse) {
            task.input = s.files.front();
            if (isStandardStream(task.input) && isStandardStream(task.output)) {
                // A pipe in and a pipe out: nothing to compare.
            } else if (task.input == task.output || sameFile(task.input, task.output)) {
                fail(task.output + " is the input itself: choose another output");
            }
        }
        if (s.signal && !testSignalKnown(*s.signal))
            fail("--signal is impulse, noise, silence or demo, not '" + *s.signal + "'");
        tasks.push_back(task);
    }

    LoadedPlugin plugin;
    if (!s.bypass) {
        plugin = loadPlugin(s.plugin);
        const AEffect& record = plugin.probe->record();
        if (plan.render.doublePath && (!(record.flags & effFlagsCanDoubleReplacing) || !record.processDoubleReplacing))
            fail("plug-in " + plugin.path + ": has no 64-bit processing (processDoubleReplacing)");
        if (s.preset) choosePreset(*s.preset, *plugin.probe, plan);
        applySettings(*plugin.probe, plan);
        if (s.info) {
            printInfo(*plugin.probe, plugin.path);
            return 0;
        }
        if (s.savePreset) {
            HostedEffect& probe = *plugin.probe;
            writeBytes(*s.savePreset, chunkPreset(record.uniqueID, record.version, record.numParams,
                                                  probe.programName(), probe.chunk(true)));
            return 0;
        }
        plugin.probe.reset();
    }

    if (tasks.size() == 1) {
        const std::string name = outputName(tasks[0].output);
        console::setInterruptNote(isStandardStream(tasks[0].output) ? "the output stream ends unfinished"
                                  : access(name.c_str(), F_OK) == 0 ? name + " was left as it was"
                                                                    : name + " was not written");
    } else {
        console::setInterruptNote("the outputs finished so far are complete, the others were left as they were");
    }
    const int jobs = s.jobs ? static_cast<int>(wholeWithin("--jobs", *s.jobs, 1, 64)) : std::min(coreCount(), 64);
    const bool bar = !s.quiet && isatty(STDERR_FILENO);
    const std::size_t failed = runTasks(plugin.library.get(), plan, tasks, jobs, bar);
    if (failed && tasks.size() > 1)
        console::say(std::to_string(failed) + " of " + std::to_string(tasks.size()) + " files failed");
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A closed pipe on the standard output is a failed write with its reason, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    handleInterrupts(console::interrupted);
    try {
        return run(argc, argv);
    } catch (const Failure& f) {
        console::say(f.message);
    } catch (const std::bad_alloc&) {
        console::say("out of memory");
    } catch (const std::exception& e) {
        console::say(e.what());
    }
    return 1;
}
