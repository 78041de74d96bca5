// mistvale-render: drives the built plug-in file through its entry point, as a host does, to
// render audio files (one, or a batch side by side), streams or generated signals, to save and
// list presets, and to measure impulse responses.
#include "dsp/parameters.h"
#include "host/hosted_effect.h"
#include "product/identity.h"
#include "tools/batch_plan.h"
#include "tools/closest_match.h"
#include "tools/command_line.h"
#include "tools/console.h"
#include "tools/failure.h"
#include "tools/plugin_info.h"
#include "tools/plugin_lookup.h"
#include "tools/preset_choice.h"
#include "tools/progress.h"
#include "tools/render/audio_file.h"
#include "tools/render/containers.h"
#include "tools/render/output_target.h"
#include "tools/render/preset_file.h"
#include "tools/render/resampler.h"
#include "tools/render/safe_output.h"
#include "tools/render/stream_names.h"
#include "tools/render/test_signals.h"
#include "tools/render_job.h"
#include "tools/response_analysis.h"
#include "tools/run_report.h"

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
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mistvale::tools {

namespace {

// Members are destroyed in reverse order, so the probe goes before the library it was made from.
// Keep the library declared first.
struct LoadedPlugin {
    std::string path;
    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<HostedEffect> probe;  // for --info, --save-preset and the checks before rendering
};

// Finds the plug-in, loads it and makes one instance to check, failing with status 1 before any
// output is touched. A path given with --plugin is used as it is, with no fallback to the usual
// places; otherwise the first candidate that exists is taken, even if it then fails to load.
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
    // The rest of the tool counts on this stereo shape, so any other is refused here instead of in
    // the middle of a render.
    if (r.numInputs != 2 || r.numOutputs != 2)
        fail("plug-in " + p.path + ": has " + std::to_string(r.numInputs) + " inputs and " +
             std::to_string(r.numOutputs) + " outputs, not two in and two out");
    if (!r.processReplacing) fail("plug-in " + p.path + ": has no processReplacing");
    return p;
}

// Where an output goes, refused before anything is rendered if it can never take audio.
OutputPlace placeOf(const std::string& path)
{
    OutputPlace place;
    std::string error;
    // An output on a terminal is a mistake in the command line and ends with status 2; the other
    // refusals end with 1. Both calls throw, so no path leaves the switch without a value.
    switch (placeOutput(path, place, error)) {
    case Placement::ok: return place;
    case Placement::terminal: usageError(error);
    default: fail(error);
    }
}

// Writes a whole small file, such as a preset, through an OutputTarget: create, write to its
// descriptor, close, then finish. finish is reached just when both the write and the close
// succeeded; a failure throws before it.
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::string error;
    auto target = OutputTarget::create(placeOf(path), true, false, error);
    if (!target) fail(error);
    const int fd = target->descriptor(error);
    if (fd < 0) fail(error);
    const bool all = writeAll(fd, bytes.data(), bytes.size());
    // Kept at once, because close may overwrite errno before the message is made.
    const int reason = errno;
    // Closed here and checked, since some file systems report a failed write no earlier than the
    // close.
    const bool closed = close(fd) == 0;
    if (!all || !closed) fail("cannot write " + target->name() + ": " + std::strerror(all ? errno : reason));
    if (!target->finish(error)) fail(error);
}

// The processors this process may run on, which can be fewer than the machine has: bound to 2 of
// 16, it gets 2. If the affinity cannot be read, the hardware's count is used, and since that may
// be 0 when unknown, the result is at least 1.
int coreCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The output format for `output`: --type's container, else its extension's.
OutputFormat formatFor(const std::string& output, const Settings& s, SampleFormat bits, Dither dither, int channels,
                       std::uint64_t testLimit)
{
    // Set on each path that goes on, since the others throw; that is why it can be dereferenced
    // below. --type wins over the extension, and in a batch it applies to all the outputs.
    const Container* container = nullptr;
    if (s.type) {
        container = containerOfType(*s.type);
        if (!container) {
            std::vector<std::string> types;
            // Splits the list of types at white space, to give closestMatch single names to
            // compare.
            std::istringstream all(containerTypes());
            for (std::string t; all >> t;) types.push_back(t);
            const std::string near = closestMatch(*s.type, types);
            usageError("--type is one of " + containerTypes() + ", not '" + *s.type + "'" +
                       (near.empty() ? "" : "; did you mean " + near + "?"));
        }
    } else if (isStandardStream(output)) {
        usageError("the standard output has no extension: name its container with --type (" + containerTypes() + ")");
    } else {
        container = containerOfName(output);
        if (!container)
            usageError("cannot tell the audio format of " + output + " from its extension (use --type, or one of " +
                       containerTypes() + ")");
    }
    std::string error;
    const OutputFormat format = outputFormat(*container, bits, dither, channels, testLimit, error);
    if (!format.container) usageError(error);
    return format;
}

// An input that is a terminal is refused, as an output on one is.
void checkInput(const std::string& input)
{
    if (isTerminal(input, 0))
        usageError((isStandardStream(input) ? std::string("the standard input") : input) +
                   " is a terminal: give a file, or pipe the audio in (... | mistvale-render - OUTPUT)");
}

// The folders of `path` made where missing, as `mkdir -p` makes them; false with errno set.
bool makeFolders(const std::string& path)
{
    // The recursion climbs towards the root and stops at an existing path or at one of these
    // names. For a/b/c with only a present, it goes up to a, then makes a/b and a/b/c on the way
    // back.
    if (path.empty() || path == "." || path == "/") return true;
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        // stat succeeded and left no reason, so one is set for the caller's message in case the
        // path is not a folder. errno means something here just when the result is false.
        errno = ENOTDIR;
        return S_ISDIR(status.st_mode);
    }
    if (!makeFolders(folderOf(path))) return false;
    // EEXIST counts as made: the workers of runTasks may create the same folder at the same
    // moment, and one of them gets there first.
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

// The batch's outputs that this run renders (its shard of them), each checked before anything is
// rendered: its format, its input no terminal and not the output itself, its place.
std::vector<RenderTask> batchTasks(const Settings& s, const Batch& batch, const Shard& shard, SampleFormat bits,
                                   Dither dither, int channels, std::uint64_t testLimit,
                                   std::vector<const ManifestLine*>& lines)
{
    // Tasks and lines grow together, so that lines[i] belongs to tasks[i]; linePlans and run
    // depend on that pairing.
    std::vector<RenderTask> tasks;
    for (std::size_t i = 0; i < batch.entries.size(); ++i) {
        // The shard chooses by the index in the whole batch, not among the tasks taken so far, so
        // each run of a split batch must see the same entries in the same order.
        if (!shard.takes(i)) continue;
        const BatchEntry& entry = batch.entries[i];
        RenderTask task;
        task.input = entry.input;
        task.format = formatFor(entry.output, s, bits, dither, channels, testLimit);
        if (sameFile(entry.input, entry.output))
            fail(entry.output + " is the input itself: choose another output" +
                 (batch.manifest ? std::string() : " folder"));
        checkInput(entry.input);
        task.output = placeOf(entry.output);
        // The folder is not made here but by the worker just before it renders the file, so a
        // batch refused during these checks leaves no new folders from them.
        task.makeFolders = true;
        tasks.push_back(task);
        lines.push_back(entry.line);
    }
    return tasks;
}

// A manifest's preset as the line gives it: a relative file from the manifest's folder where it
// is there, else as any --preset value (a factory preset, or a file in the presets folders).
std::string presetFromManifest(const Manifest& manifest, const std::string& value)
{
    // front() needs a value that is not empty, which holds because lineSettings gives no preset
    // for an empty cell. With the folder "." the joined path would name the same file, so the
    // value is kept as written.
    if (!namesPresetFile(value) || value.front() == '/' || manifest.folder == ".") return value;
    const std::string there = manifest.folder + "/" + value;
    struct stat status {};
    return stat(there.c_str(), &status) == 0 ? there : value;
}

// Each manifest line's own plan, where it gives settings of its own; its preset checked against
// the plug-in (every line's, so that every shard of the manifest refuses a bad one alike).
std::vector<std::shared_ptr<const RenderPlan>> linePlans(const Manifest& manifest, const RenderPlan& base,
                                                         HostedEffect& probe,
                                                         const std::vector<const ManifestLine*>& lines)
{
    // Each different preset is read once, however many lines name it: 200 lines with one preset
    // cost one read.
    std::map<std::string, RenderPlan> presets;  // by the value written
    for (const ManifestLine& line : manifest.lines) {
        const LineSettings settings = lineSettings(manifest, line);
        if (!settings.preset || presets.count(*settings.preset)) continue;
        RenderPlan plan;
        std::string file;
        try {
            choosePreset(presetFromManifest(manifest, *settings.preset), probe, plan, file);
        } catch (const Failure& f) {
            // The line is put in front and the status kept, so a usage error is still one and ends
            // with 2.
            throw Failure(manifest.where(line) + ": " + f.message, f.status);
        }
        presets.emplace(*settings.preset, std::move(plan));
    }
    std::vector<std::shared_ptr<const RenderPlan>> plans;
    for (const ManifestLine* line : lines) {
        const LineSettings settings = lineSettings(manifest, *line);
        if (!settings.any()) {
            // Null means the line adds nothing and the task uses the shared plan. An entry is
            // still pushed, to keep the plans in step with the lines.
            plans.push_back(nullptr);
            continue;
        }
        auto plan = std::make_shared<RenderPlan>(base);
        if (settings.preset) {
            // The first loop went through the whole manifest, so each preset a line names is in
            // the map.
            const RenderPlan& preset = presets.at(*settings.preset);
            // The line's preset replaces all of the command line's, chunk, values and program
            // name, so that no part of the old one is left beside the new.
            plan->presetChunk = preset.presetChunk;
            plan->presetValues = preset.presetValues;
            plan->programName = preset.programName;
            plan->preset = *settings.preset;
        }
        // The line's values go after those of the command line. If both give parameter 2, the list
        // holds two entries for it, the line's being the later.
        plan->values.insert(plan->values.end(), settings.values.begin(), settings.values.end());
        if (settings.gainDb) plan->gainDb = *settings.gainDb;
        plans.push_back(plan);
    }
    return plans;
}

// The manifest's values, every line's, before anything is loaded or rendered.
void checkManifestValues(const Manifest& manifest, const Settings& s)
{
    // lineSettings is called for each line even when neither option below is given, because the
    // call itself refuses bad numbers. Lines of other shards are checked too.
    for (const ManifestLine& line : manifest.lines) {
        const LineSettings settings = lineSettings(manifest, line);
        if (settings.gainDb && s.normalize)
            usageError(manifest.where(line) + ": its gain and --normalize exclude each other: --normalize sets the "
                                              "level");
        if (s.bypass && (settings.preset || settings.gainDb || !settings.values.empty()))
            usageError(manifest.where(line) + ": --bypass writes the inputs as they are: it takes no settings");
    }
}

// Runs the tasks on `jobs` threads, the progress bar drawn here; the number that failed. Each
// failure is said with the file's name, and the others go on.
std::size_t runTasks(const PluginLibrary* library, const RenderPlan& plan, const std::vector<RenderTask>& tasks,
                     int jobs, bool bar, RunReport* report)
{
    const bool quietTable = report && report->toStandardOutput();
    Progress progress(tasks.size());
    // The next task to take. next++ hands each index to one worker, and a worker stops at the
    // first index past the end: with 3 tasks and 2 threads the counter ends at 5.
    std::atomic<std::size_t> next{0}, failed{0}, running{0};
    std::mutex doneLock;
    std::condition_variable doneSignal;
    auto worker = [&] {
        for (std::size_t i; (i = next++) < tasks.size();) {
            const RenderTask& task = tasks[i];
            try {
                if (task.makeFolders && !makeFolders(folderOf(task.output.path)))
                    fail("cannot make the folder " + folderOf(task.output.path) + ": " + std::strerror(errno));
                const RenderOutcome outcome = renderTask(library, plan, task, &progress, quietTable);
                // The report gets the plan the file was rendered with: the line's own if it has
                // one, else the shared one.
                if (report) report->rendered(i, task, task.plan ? *task.plan : plan, outcome);
            } catch (const Failure& f) {
                ++failed;
                // A generated signal has no input, so its output names it. The name is put in
                // front just when there are several tasks and the message does not hold it
                // already, which avoids saying it twice.
                const std::string& name = task.input.empty() ? task.output.name : task.input;
                const bool named = tasks.size() == 1 || f.message.find(name) != std::string::npos;
                console::say(named ? f.message : name + ": " + f.message);
                if (report) report->failed(i, task, f.message);
            } catch (const std::bad_alloc&) {
                ++failed;
                console::say((tasks.size() > 1 ? task.input + ": " : "") + "out of memory");
                if (report) report->failed(i, task, "out of memory");
            }
            // Counted for failed files too, so the count reaches the number of tasks.
            progress.fileDone();
        }
        // Lowered under the lock the drawing thread waits with, so the last worker's signal cannot
        // fall between that thread's test of running and its wait.
        std::lock_guard<std::mutex> lock(doneLock);
        --running;
        doneSignal.notify_all();
    };
    // Never more threads than tasks: 8 jobs for 3 files make 3. With no tasks one thread still
    // starts, finds nothing and ends.
    const int threads = std::max(1, std::min<int>(jobs, static_cast<int>(tasks.size())));
    // Set before the first thread starts. A quick worker could otherwise lower it from 0, which
    // wraps round in an unsigned count, or the loop below could see 0 and stop drawing at once.
    running = static_cast<std::size_t>(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
    {
        std::unique_lock<std::mutex> lock(doneLock);
        while (running > 0) {
            // Wakes when a worker ends or after 100 ms, so the bar is redrawn about ten times a
            // second. An early wake does no harm, as the loop tests running again.
            doneSignal.wait_for(lock, std::chrono::milliseconds(100));
            if (bar && running > 0) {
                const std::string text = progress.text();
                if (!text.empty()) console::drawBar(text);
            }
        }
    }
    // The workers use this function's locks and counters by reference, so they must be joined
    // before it returns. The bar is cleared after that, once nothing more will be drawn.
    for (std::thread& t : pool) t.join();
    if (bar) console::clearBar();
    return failed;
}

// What an interrupt leaves of a single render's output.
std::string interruptNote(const OutputPlace& output)
{
    // What was sent down a stream cannot be taken back. For a file the answer depends on whether
    // one is there when this is called, so run calls it before rendering starts.
    if (output.kind == OutputKind::stream) return output.name + " ends unfinished";
    return output.name +
           (access(throughLinks(output.path).c_str(), F_OK) == 0 ? " was left as it was" : " was not written");
}

// Carries out one command line and returns the exit status, or throws a Failure for main to say.
// The order matters: values are checked first, then files and places, then the plug-in is loaded
// and given its settings, and rendering comes last, so that a mistake is found before the long
// work. --version, --list-presets, --analyze, --info and --save-preset each return on the way, as
// soon as what they need is ready.
int run(int argc, char** argv)
{
    Settings s;
    // A status of 0 or more ends the run here; a negative one means there is work to do.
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
    // Parameters not given are left out of the list instead of being set to a default, so they do
    // not override what a preset says.
    for (int i = 0; i < kParameterCount; ++i)
        if (s.parameters[i])
            plan.values.emplace_back(i,
                                     static_cast<float>(numberWithin(optionName(kParameters[i]), *s.parameters[i],
                                                                     kParameters[i].minimum, kParameters[i].maximum)));
    if (s.precision != "32" && s.precision != "64") usageError("--precision is 32 or 64, not '" + s.precision + "'");
    SampleFormat bits = SampleFormat::automatic;
    if (s.bits && !parseSampleFormat(*s.bits, bits))
        usageError("--bits is 8, 16, 24, 32, float or double, not '" + *s.bits + "'");
    Dither dither = Dither::automatic;
    if (s.dither && !parseDither(*s.dither, dither)) usageError("--dither is none or tpdf, not '" + *s.dither + "'");
    plan.render.block = static_cast<int>(wholeWithin("--block", s.block, 1, 1 << 16));
    plan.render.doublePath = s.precision == "64";
    if (s.tail) plan.render.tailSeconds = numberWithin("--tail", *s.tail, 0.0, 3600.0);
    if (s.gain) plan.gainDb = numberWithin("--gain", *s.gain, -100.0, 100.0);
    // Decibels to a linear peak: the default of -1 dB gives 10^(-1/20), about 0.891; --peak 0
    // gives 1.0 and --peak -6 about 0.501.
    if (s.normalize)
        plan.normalizePeak = std::pow(10.0, (s.peak ? numberWithin("--peak", *s.peak, -100.0, 0.0) : -1.0) / 20.0);
    plan.bypass = s.bypass;
    plan.impulse = s.impulse;
    plan.seconds = s.seconds ? numberWithin("--seconds", *s.seconds, 0.0, 24 * 3600.0) : 4.0;
    plan.rate = s.rate ? static_cast<double>(wholeWithin("--rate", *s.rate, kMinimumRate, kMaximumRate)) : 44100.0;
    plan.signal = s.impulse ? "impulse" : s.signal.value_or("");
    // An impulse has no length of its own choosing, so this overrides the 4 seconds or the
    // --seconds value set above.
    if (s.impulse) plan.seconds = 0.0;
    if (s.signal && !testSignalKnown(*s.signal))
        usageError("--signal is impulse, noise, silence or demo, not '" + *s.signal + "'");
    const char* limit = std::getenv("MISTVALE_RENDER_TEST_SIZE_LIMIT");  // lets a test reach the limits
    // 0 when the variable is unset, and also when its text does not start with a number.
    plan.testLimit = limit ? std::strtoull(limit, nullptr, 10) : 0;
    plan.channels = s.channels ? static_cast<int>(wholeWithin("--channels", *s.channels, 1, 2)) : 2;
    if (s.processRate)
        plan.processRate =
            static_cast<double>(wholeWithin("--process-rate", *s.processRate, kMinimumRate, kMaximumRate));
    plan.preset = s.preset.value_or("");
    const Shard shard = s.shard ? parseShard(*s.shard) : Shard{};
    // Shared by --analyze and the renders. Besides returning the place it sets plan.plotFormat, so
    // it must run before that is read, and it needs --plot to be given.
    auto placePlot = [&] {
        if (!plotFormatOf(*s.plot, plan.plotFormat))
            usageError("--plot draws into a .png, .svg or .pdf file, not '" + *s.plot + "'");
        return placeOf(*s.plot);
    };

    // Measures a response that already exists, so it returns before any plug-in is looked for. The
    // places of the plot and the report are settled before the analysis, which would otherwise be
    // wasted on a refusal.
    if (s.analyze) {
        if (s.plot && (*s.plot == *s.analyze || sameFile(*s.plot, *s.analyze)))
            usageError("--plot would replace the response it draws: name another file");
        checkInput(*s.analyze);
        std::optional<OutputPlace> plot;
        if (s.plot) plot = placePlot();
        std::unique_ptr<RunReport> report;
        std::string error;
        if (s.report && !(report = RunReport::open(*s.report, error))) fail(error);
        analyzeResponse(*s.analyze, plot, plan.plotFormat, report.get());
        if (report && !report->finish(error)) fail(error);
        return 0;
    }

    // The files: each output writable in its format, none the input.
    std::vector<RenderTask> tasks;
    Batch batch;
    // Filled for a batch and left empty for a single file. The pointers lead to lines held
    // elsewhere, so those must stay in place until linePlans has used them.
    std::vector<const ManifestLine*> lines;  // each task's line of the manifest
    if (s.outputDir || s.manifest) {
        if (s.outputDir) {
            const std::string& folder = *s.outputDir;
            // Made if missing (its parent must exist): a batch's folder is often new.
            struct stat status {};
            // Shards started side by side each make it: one of them does.
            if (stat(folder.c_str(), &status) != 0 && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
                fail("cannot make the folder " + folder + ": " + std::strerror(errno));
            // Looked at again after mkdir, because EEXIST can also mean that something other than
            // a folder has the name.
            if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) fail(folder + ": is not a folder");
        }
        if (s.manifest) {
            batch = manifestBatch(*s.manifest, s.outputDir);
            checkManifestValues(*batch.manifest, s);
        } else {
            batch = filesBatch(s.files, *s.outputDir, s.suffix.value_or(""), s.type);
        }
        // Compares the outputs of the whole batch before the shard is picked out, so a clash
        // between files of two shards is found as well.
        checkOutputsDiffer(batch);
        tasks = batchTasks(s, batch, shard, bits, dither, plan.channels, plan.testLimit, lines);
    } else if (!s.info && !s.savePreset) {
        RenderTask task;
        // The last name is the output. The first is the input, and is read as one just when no
        // signal is generated.
        const std::string output = s.files.back();
        task.format = formatFor(output, s, bits, dither, plan.channels, plan.testLimit);
        if (s.plot && (*s.plot == output || sameFile(*s.plot, output)))
            usageError("--plot and the output name one file");
        if (!s.signal && !s.impulse) {
            task.input = s.files.front();
            checkInput(task.input);
            struct stat status {};
            if (stat(task.input.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                fail(task.input + ": is a folder; render the audio files under it with -o DIR");
            // Must come before the comparison below, which would see the same text, "-", on both
            // sides and refuse a render from pipe to pipe.
            if (isStandardStream(task.input) && isStandardStream(output)) {
                // A pipe in and a pipe out: nothing to compare.
            } else if (task.input == output || sameFile(task.input, output)) {
                fail(output + " is the input itself: choose another output");
            }
        }
        task.output = placeOf(output);
        tasks.push_back(task);
    }
    if (s.plot) plan.plot = placePlot();
    // A report on a standard stream is no file that an output or the plot could overwrite, so the
    // comparison is skipped for it.
    if (s.report && standardDescriptor(*s.report, 1) < 0) {
        for (const RenderTask& task : tasks)
            if (*s.report == task.output.path || sameFile(*s.report, task.output.path))
                usageError("--report and an output name one file: " + *s.report);
        if (s.plot && (*s.report == *s.plot || sameFile(*s.report, *s.plot)))
            usageError("--report and --plot name one file");
    }

    // Stays empty with --bypass: no plug-in is loaded, and runTasks gets a null library.
    LoadedPlugin plugin;
    if (!s.bypass) {
        plugin = loadPlugin(s.plugin);
        const AEffect& record = plugin.probe->record();
        // Both the flag and the function are required, since a plug-in may announce 64-bit
        // processing without supplying the pointer.
        if (plan.render.doublePath && (!(record.flags & effFlagsCanDoubleReplacing) || !record.processDoubleReplacing))
            fail("plug-in " + plugin.path + ": has no 64-bit processing (processDoubleReplacing)");
        std::string presetFile;
        // Before applySettings, which works from the plan that this call fills with the preset.
        if (s.preset) choosePreset(*s.preset, *plugin.probe, plan, presetFile);
        applySettings(*plugin.probe, plan);
        // After the settings are applied, so that what is printed is the plug-in with the preset
        // and values of this command line.
        if (s.info) {
            printInfo(*plugin.probe, plugin.path, presetFile);
            return 0;
        }
        if (s.savePreset) {
            HostedEffect& probe = *plugin.probe;
            const std::string name = savedPresetName(*s.savePreset, s.presetName);
            // Set before programName() is read for the file below. An empty name leaves the one
            // the plug-in has.
            if (!name.empty()) probe.setProgramName(name);
            writeBytes(*s.savePreset, chunkPreset(record.uniqueID, record.version, record.numParams,
                                                  probe.programName(), probe.chunk(true)));
            return 0;
        }
        if (batch.manifest) {
            const auto plans = linePlans(*batch.manifest, plan, *plugin.probe, lines);
            // Tasks, lines and plans share one index. A null plan leaves the task on the shared
            // one.
            for (std::size_t i = 0; i < tasks.size(); ++i) tasks[i].plan = plans[i];
        }
        // The probe has done its checks and is dropped before the renders; the library stays
        // loaded for them.
        plugin.probe.reset();
    }

    // Opened after the checks above, so a run they refuse never gets as far as the report.
    std::unique_ptr<RunReport> report;
    if (s.report) {
        std::string error;
        report = RunReport::open(*s.report, error);
        if (!report) fail(error);
    }
    if (batch.skipped)
        console::say("skipped " + std::to_string(batch.skipped) + " file" + (batch.skipped == 1 ? "" : "s") +
                     " under the folders whose extension names no audio file");
    // An empty batch or shard is said but is no failure: the run goes on, finishes its report and
    // returns 0. That lets a batch be split into more shards than it has files.
    if (tasks.empty())
        console::say(batch.entries.empty() ? std::string("the batch holds no audio files: nothing to render")
                                           : "shard " + *s.shard + " holds none of the " +
                                                 std::to_string(batch.entries.size()) + " inputs: nothing to render");

    // Made before the workers start, while the output is still as the run found it.
    console::setInterruptNote(tasks.size() == 1
                                  ? interruptNote(tasks[0].output)
                                  : "the outputs finished so far are complete, the others were left as they were");
    // Without --jobs there is one thread for each usable processor, up to 64: 96 of them still
    // give 64.
    const int jobs = s.jobs ? static_cast<int>(wholeWithin("--jobs", *s.jobs, 1, 64)) : std::min(coreCount(), 64);
    // Drawn just on a terminal, so that a log taken from the standard error holds no bar.
    const bool bar = !s.quiet && isatty(STDERR_FILENO);
    const std::size_t failed = runTasks(plugin.library.get(), plan, tasks, jobs, bar, report.get());
    if (failed && tasks.size() > 1)
        console::say(std::to_string(failed) + " of " + std::to_string(tasks.size()) + " files failed");
    if (report) {
        std::string error;
        // A report that cannot be completed fails the run even if each file was rendered.
        if (!report->finish(error)) {
            console::say(error);
            return kFailedStatus;
        }
    }
    return failed ? kFailedStatus : 0;
}

}  // namespace

}  // namespace mistvale::tools

// Sets up the signals before any work, then turns whatever run throws into one line and an exit
// status. Failure does not derive from std::exception, so it needs its own handler, the one that
// can return 2; the other two say their message and fall through to status 1.
int main(int argc, char** argv)
{
    using namespace mistvale::tools;
    // A closed pipe on the standard output is a failed write with its reason, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    useScalarResampling();
    handleInterrupts(console::interrupted);
    try {
        return run(argc, argv);
    } catch (const Failure& f) {
        console::say(f.message);
        return f.status;
    } catch (const std::bad_alloc&) {
        console::say("out of memory");
    } catch (const std::exception& e) {
        console::say(e.what());
    }
    return kFailedStatus;
}
