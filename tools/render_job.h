// One render from start to end: its source (a file, a stream or a generated signal) through a
// fresh plug-in instance, the output level (gain, or normalization in a second pass), the
// output file or stream, and for an impulse response its decay table and plot. A batch runs
// many of them side by side; each gives the bytes it gives alone.
#pragma once

#include "host/hosted_effect.h"
#include "tools/analysis/decay_plot.h"
#include "tools/analysis/decay_report.h"
#include "tools/progress.h"
#include "tools/render/containers.h"
#include "tools/render/output_target.h"
#include "tools/render/render_loop.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mistvale::tools {

using namespace files;
using namespace formats::vst2;
using namespace host;

// What every render of a run shares.
struct RenderPlan {
    // The instance's settings, in this order: a preset's chunk, a preset's values, then the
    // values given one by one (index, value).
    std::vector<unsigned char> presetChunk;
    std::vector<std::pair<int, float>> presetValues;
    std::vector<std::pair<int, float>> values;
    std::string programName;  // a preset's name, if one is given
    std::string preset;       // the preset as given (a name or a file), for the report

    RenderSettings render;
    double processRate = 0.0;             // the rate the plug-in runs at; 0: the source's own
    int channels = 2;                     // of the output: 1 is the mean of the plug-in's two
    double gainDb = 0.0;                  // applied to the output
    std::optional<double> normalizePeak;  // linear: the peak a normalized output is brought to
    bool bypass = false;                  // the source as it is, through no plug-in
    bool impulse = false;                 // print the response's decay table
    std::optional<OutputPlace> plot;      // and draw it here
    PlotFormat plotFormat = PlotFormat::png;

    // A generated source: its kind ("impulse" for --impulse), length and rate.
    std::string signal;
    double seconds = 4.0;
    double rate = 44100.0;

    std::uint64_t testLimit = 0;  // lowers the containers' size limits, for tests
};

struct RenderTask {
    std::string input;  // a file, "-" for the standard input, "" for the generated signal
    OutputPlace output;
    OutputFormat format;
    std::shared_ptr<const RenderPlan> plan;  // a manifest line's own settings; null: the run's
    bool makeFolders = false;                // a batch's output folders are made as needed
};

// What a render did, for the report: its rates (the input's, the plug-in's, the output's), its
// channels and frames in and out, the output's level, whether the tail was cut, the values the
// instance held, and for an impulse response its decay table.
struct RenderOutcome {
    double inputRate = 0.0, processRate = 0.0, outputRate = 0.0;
    int inputChannels = 0, outputChannels = 0;
    std::uint64_t inputFrames = 0, outputFrames = 0;
    double peak = 0.0;
    std::uint64_t samplesOver = 0;
    bool tailCut = false;
    std::vector<std::pair<int, float>> values;  // each parameter's value as set (none for a bypass)
    std::vector<ChannelDecay> decay;            // with --impulse
};

// A new instance as a fresh process's first one: created under one lock, right after srand(1),
// so that its noise seeds are the C runtime's first draws whatever else runs. Null with the
// reason in `error`.
std::unique_ptr<HostedEffect> freshInstance(const PluginLibrary& library, std::string& error);

// The plan's preset and values on `effect`.
void applySettings(HostedEffect& effect, const RenderPlan& plan);

// Renders one task (`library` may be null for a bypass) with the task's plan, else `plan`; throws
// Failure with one line. Warnings (samples beyond full scale, a truncated input, a cut tail, a
// normalization held back) are said on the console as they come. An impulse response's decay
// table goes to the standard output unless `quietTable`.
RenderOutcome renderTask(const PluginLibrary* library, const RenderPlan& plan, const RenderTask& task,
                         Progress* progress, bool quietTable = false);

// "Mistvale impulse response: Replace 0.7, ..." with the values as set (the shortest decimal of
// each), the rate and the path: the header of the decay table and the plot's title.
std::string settingsTitle(HostedEffect& effect, double rate, bool doublePath);

}  // namespace mistvale::tools
