// One render from start to end: its source (a file, a stream or a generated signal) through a
// fresh plug-in instance, the output level (gain, or normalization in a second pass), the
// output file or stream, and for an impulse response its decay table and plot. A batch runs
// many of them side by side; each gives the bytes it gives alone.
#pragma once

#include "host/hosted_effect.h"
#include "tools/progress.h"
#include "tools/render/containers.h"
#include "tools/render/render_loop.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What every render of a run shares.
struct RenderPlan {
    // The instance's settings, in this order: a preset's chunk, a preset's values, then the
    // values given one by one (index, value).
    std::vector<unsigned char> presetChunk;
    std::vector<std::pair<int, float>> presetValues;
    std::vector<std::pair<int, float>> values;

    RenderSettings render;
    double gain = 1.0;                    // linear, applied to the output
    std::optional<double> normalizePeak;  // linear: the peak a normalized output is brought to
    bool bypass = false;                  // the source as it is, through no plug-in
    bool impulse = false;                 // print the response's decay table
    std::optional<std::string> plot;      // and draw it here

    // A generated source: its kind ("impulse" for --impulse), length and rate.
    std::string signal;
    double seconds = 4.0;
    double rate = 44100.0;
};

struct RenderTask {
    std::string input;   // a file, "-" for the standard input, "" for the generated signal
    std::string output;  // a file, or "-" for the standard output
    OutputFormat format;
};

// A new instance as a fresh process's first one: created under one lock, right after srand(1),
// so that its noise seeds are the C runtime's first draws whatever else runs. Null with the
// reason in `error`.
std::unique_ptr<HostedEffect> freshInstance(const PluginLibrary& library, std::string& error);

// The plan's preset and values on `effect`.
void applySettings(HostedEffect& effect, const RenderPlan& plan);

// "the standard output" for "-", else the path.
std::string outputName(const std::string& output);

// Renders one task (`library` may be null for a bypass); throws Failure with one line. Warnings
// (clipping, a truncated input, a cut tail) are said on the console as they come.
void renderTask(const PluginLibrary* library, const RenderPlan& plan, const RenderTask& task, Progress* progress);
