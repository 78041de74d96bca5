/*
 * Turns finished renders, failures and analyses into lines of JSON and writes them in the order of
 * their indices. The callers build their objects outside the lock; put() then holds each line
 * until the ones before it are written. Write errors are only remembered along the way, and
 * finish(), called after the last object, tells of them and commits a report that goes to a file.
 */
#include "tools/run_report.h"

#include "dsp/parameters.h"
#include "tools/analysis/decay_json.h"
#include "tools/render/safe_output.h"
#include "tools/render/stream_names.h"
#include "tools/value_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

namespace mistvale::tools {

using Json = nlohmann::ordered_json;

namespace {

Json orNull(const std::string& text)
{
    return text.empty() ? Json(nullptr) : Json(text);
}

// A float setting as the shortest decimal that reads back as it: 0.7, not 0.699999988.
double shortest(float value)
{
    return std::strtod(valueText(value).c_str(), nullptr);
}

// 16 integer bits give "pcm16", and a codec goes by its container's type. Only float samples reach
// the last line, where libsndfile's subtype mask tells 64-bit ones from 32-bit.
std::string samplesOf(const OutputFormat& format)
{
    if (format.integerBits) return "pcm" + std::to_string(format.integerBits);
    if (format.container->codec) return format.container->type;
    return (format.fileFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE ? "float64" : "float32";
}

// The fields that rendered and failed objects share. They are set first because ordered_json keeps
// the order of insertion.
Json names(const RenderTask& task)
{
    Json o;
    o["input"] = task.input.empty() ? Json(nullptr) : Json(task.input);
    o["output"] = task.output.path;
    return o;
}

}  // namespace

std::unique_ptr<RunReport> RunReport::open(const std::string& path, std::string& error)
{
    std::unique_ptr<RunReport> report(new RunReport);
    const int standard = standardDescriptor(path, 1);
    if (standard >= 0) {
        report->name = "the standard output";
        // A duplicate of its own, numbered 3 or higher, lets the destructor close it while the
        // standard output stays open.
        report->fd = fcntl(standard, F_DUPFD_CLOEXEC, 3);
        if (report->fd < 0) {
            error = "cannot write the report to the standard output: " + std::string(std::strerror(errno));
            return nullptr;
        }
        return report;
    }
    report->name = path;
    report->pending = PendingFile::create(path, error);
    if (!report->pending) return nullptr;
    report->fd = report->pending->fd();
    return report;
}

RunReport::~RunReport()
{
    // With a pending file the descriptor is borrowed from it, so only the duplicate is closed
    // here.
    if (!pending && fd >= 0) close(fd);
}

// Stores the line, then writes as many as now follow without a gap. If 2, 0 and 1 arrive in that
// order, 2 waits, 0 is written at once, and 1 is written with 2 right after it.
void RunReport::put(std::size_t index, const Json& object)
{
    std::lock_guard<std::mutex> held(lock);
    // A name that is not UTF-8 cannot be JSON text: its stray bytes become U+FFFD.
    waiting[index] = object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    for (auto at = waiting.find(next); at != waiting.end(); at = waiting.find(next)) {
        // After the first error nothing more is written, but lines are still taken out and
        // counted, so that what remains in `waiting` means a missing index and nothing else.
        if (!writeError && !writeAll(fd, at->second.data(), at->second.size())) writeError = errno;
        waiting.erase(at);
        ++next;
    }
}

void RunReport::rendered(std::size_t index, const RenderTask& task, const RenderPlan& plan,
                         const RenderOutcome& outcome)
{
    Json o = names(task);
    o["status"] = "rendered";
    Json settings;
    settings["preset"] = orNull(plan.preset);
    // Keys are the parameters' symbols, so an index outside the table has no name and is passed
    // over.
    for (const auto& [parameter, value] : outcome.values)
        if (parameter >= 0 && parameter < kParameterCount) settings[kParameters[parameter].symbol] = shortest(value);
    settings["bypass"] = plan.bypass;
    settings["gain_db"] = plan.gainDb;
    // The plan holds the peak as a linear value: 0.5 is reported as about -6.02.
    settings["normalize_peak_dbfs"] = plan.normalizePeak ? Json(20.0 * std::log10(*plan.normalizePeak)) : Json(nullptr);
    settings["precision"] = plan.render.doublePath ? 64 : 32;
    settings["block"] = plan.render.block;
    settings["tail_s"] = plan.render.tailSeconds >= 0.0 ? Json(plan.render.tailSeconds) : Json("automatic");
    settings["container"] = task.format.container->type;
    settings["samples"] = samplesOf(task.format);
    settings["dither"] = task.format.dither;
    o["settings"] = settings;
    auto hz = [](double rate) { return static_cast<long>(rate); };  // every rate is whole Hz
    o["rates"] = {
        {"input", hz(outcome.inputRate)}, {"process", hz(outcome.processRate)}, {"output", hz(outcome.outputRate)}};
    o["channels"] = {{"input", outcome.inputChannels}, {"output", outcome.outputChannels}};
    o["frames"] = {{"input", outcome.inputFrames}, {"output", outcome.outputFrames}};
    o["peak_dbfs"] = dbfs(outcome.peak);
    o["samples_over_full_scale"] = outcome.samplesOver;
    o["tail_cut"] = outcome.tailCut;
    if (!outcome.decay.empty()) o["decay"] = decayJson(outcome.decay);
    put(index, o);
}

// A failed task must still fill its index; otherwise every later line would stay waiting and
// finish() would refuse the report.
void RunReport::failed(std::size_t index, const RenderTask& task, const std::string& message)
{
    Json o = names(task);
    o["status"] = "failed";
    o["error"] = message;
    put(index, o);
}

void RunReport::add(const Json& object)
{
    std::size_t index;
    {
        std::lock_guard<std::mutex> held(lock);
        // With nothing waiting this is the next index, so the line is written straight away. The
        // lock is released before put() takes it again, since a std::mutex cannot be locked twice
        // by one thread.
        index = next + waiting.size();
    }
    put(index, object);
}

bool RunReport::finish(std::string& error)
{
    std::lock_guard<std::mutex> held(lock);
    // A line still waiting means that an index before it never arrived. Returning here leaves a
    // pending file uncommitted.
    if (writeError || !waiting.empty()) {
        error = "cannot write the report " + name + ": " +
                (writeError ? std::strerror(writeError) : "an object never came");
        return false;
    }
    return !pending || pending->commit(error);
}

Json analysisObject(const std::string& input, double rate, int channels, std::uint64_t frames,
                    const std::vector<ChannelDecay>& decay)
{
    Json o;
    o["input"] = input;
    o["status"] = "analyzed";
    o["rates"] = {{"input", static_cast<long>(rate)}};
    o["channels"] = {{"input", channels}};
    o["frames"] = {{"input", frames}};
    // The louder channel's broadband peak stands for the whole file.
    double peak = 0.0;
    for (const ChannelDecay& c : decay) peak = std::fmax(peak, c.broadband.peak);
    o["peak_dbfs"] = dbfs(peak);
    o["decay"] = decayJson(decay);
    return o;
}

}  // namespace mistvale::tools
