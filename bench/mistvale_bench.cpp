// Mistvale's benchmarks: the plug-in against the Dragonfly reverbs, its float path against its
// double path, the engine called directly against the same engine behind the plug-in entry, a
// few "Derez" settings, and the network steps alone. The plug-in runs the fastest path the
// machine has (AVX, where it runs); its build on the SSE2 path (mistvale-sse2) is timed beside
// it, at the defaults, on silence and at "Derez" 0. Every contender runs in the same process,
// interleaved round by round (see interleaved_timer.h), and the results are reported as ratios.
//
//   mistvale_bench [--rounds N] [--seconds S] [--warmup S] [--plugin PATH] [--sse2-plugin PATH]
//                  [--avx-plugin PATH] [--baseline-sse2 PATH] [--vst3 BUNDLE] [--clap PATH] [--peer PATH]...
//                  [--no-peers] [--baseline PATH] [--list]
//                  [--profile ID SECONDS] [--summary PATH]
//
// --seconds is the audio timed per contender per round, --warmup the audio run untimed before
// the first round. --profile runs one contender alone for SECONDS of wall time (for perf or
// callgrind) and prints no timing. --baseline times another build of the plug-in (an earlier
// revision, say) at the defaults and at "Derez" 0 beside this one, for its per-frame and per-step
// costs against this build's in the same rounds. --summary writes the headline figures as "key value" lines,
// for bench/run.sh to put into bench/README.md.
// --only times just the contenders named, in the same interleaved rounds, and reports each against
// the first (for a quick look at one change; no summary).
// --clap is the CLAP build timed beside the VST 2.4 plug-in. --avx-plugin is the plug-in's build on
// the AVX path at most (mistvale-avx), timed at the defaults, in 32-frame blocks and as 16
// instances in turn, where the plug-in itself runs AVX-512; --baseline-sse2 is the SSE2 build of
// the --baseline revision, timed beside this one's.

#include "bench/bench_host.h"
#include "bench/clap_contender.h"
#include "bench/interleaved_timer.h"
#include "bench/vst3_contender.h"
#include "dsp/engine/block_controls.h"
#include "dsp/engine/engine_state.h"
#include "dsp/engine/sample_loop.h"
#include "dsp/network/avx_steps.h"
#include "dsp/network/reverb_network.h"
#include "dsp/network/tail_shaping.h"
#include "dsp/parameters.h"
#include "dsp/simd/processor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef MISTVALE_PLUGIN_PATH
#define MISTVALE_PLUGIN_PATH "mistvale.so"
#endif
#ifndef MISTVALE_SSE2_PLUGIN_PATH
#define MISTVALE_SSE2_PLUGIN_PATH "mistvale-sse2.so"
#endif
#ifndef MISTVALE_AVX_PLUGIN_PATH
#define MISTVALE_AVX_PLUGIN_PATH "mistvale-avx.so"
#endif
#ifndef MISTVALE_VST3_PATH
#define MISTVALE_VST3_PATH "mistvale.vst3"
#endif
#ifndef MISTVALE_CLAP_PATH
#define MISTVALE_CLAP_PATH "mistvale.clap"
#endif

namespace mistvale::bench {

using namespace dsp;

namespace {

constexpr VstInt32 kDerezIndex = indexOf(ParameterId::derez);
// 512 frames at 48 kHz last 10.67 ms. main turns seconds into block counts with this and works out
// the realtime factor from it.
constexpr double kBlockSeconds = kBenchBlock / static_cast<double>(kBenchRate);

// runSampleLoop called directly, as the plug-in's processing calls do: the block's controls
// derived from the parameters and the rate, then the loop over the block. The input is copied
// into the contender's buffers exactly as HostedBlock does, so the two compare like with like.
template <typename Sample>
class EngineBlock {
public:
    // The parameters are kept as a copy, fixed for the run. The state has to be initialised before
    // the first process() call and then carries the reverb from block to block.
    EngineBlock(const NoiseInput& input, ParameterValues parameters)
        : buffers(input), parameters(parameters), state(std::make_unique<EngineState>())
    {
        state->initialise();
    }

    void process()
    {
        buffers.next();
        runSampleLoop<Sample>(*state, parameters, kBenchRate, buffers.inputs, buffers.outputs, kBenchBlock);
    }

    double outputRms() const { return buffers.outputRms(); }

private:
    BenchBuffers<Sample> buffers;
    ParameterValues parameters;
    std::unique_ptr<EngineState> state;
};

// The network alone, on one path: as many steps as the default settings take per block (one per
// two frames), fed with the block's input gathered in pairs as the engine gathers it, and each
// step's tail shaped, in runs of 32 steps as a chunk of the sample loop has them.
class NetworkBlock {
public:
    // Members are initialised in the order of their declaration, so controls must stay declared
    // before width, which reads controls.widthBlend.
    NetworkBlock(const NoiseInput& input, int stepsPerBlock, EnginePath path)
        : input(input), steps(stepsPerBlock), path(path), network(std::make_unique<ReverbNetwork>()),
          controls(deriveBlockControls(kDefaultParameterValues, kBenchRate)), width(widthWeights(controls.widthBlend))
    {
        // The cell layout goes with the routine that process() uses for this path: guarded for
        // avx::stepNetwork, interleaved for networkStep. The path therefore cannot change after
        // construction.
        network->clear(path == EnginePath::avx ? CellLayout::guarded : CellLayout::interleaved);
    }

    void process()
    {
        const std::size_t offset = static_cast<std::size_t>(cursor) * kBenchBlock;
        cursor = (cursor + 1) % input.blocks;
        const double* left = input.doubleL.data() + offset;
        const double* right = input.doubleR.data() + offset;
        // 256 steps per block give 2 frames per step. The inner max avoids a division by zero and
        // the outer one keeps at least one frame per step when there are more steps than frames.
        const int framesPerStep = std::max(1, kBenchBlock / std::max(steps, 1));
        constexpr int kRun = 32;
        simd::Pair points[kRun];
        double sum = 0.0;
        for (int first = 0; first < steps; first += kRun) {
            // The last run is shorter when the number of steps is not a multiple of 32.
            const int run = std::min(kRun, steps - first);
            for (int k = 0; k < run; ++k) {
                double accumL = 0.0, accumR = 0.0;
                for (int f = 0; f < framesPerStep; ++f) {
                    // The modulo only matters with more steps than frames in the block:
                    // framesPerStep is then 1 and the index would pass 511. With fewer steps the
                    // product stays within the block.
                    const int i = ((first + k) * framesPerStep + f) % kBenchBlock;
                    accumL += left[i] * controls.inputGain * controls.derezIncrement;
                    accumR += right[i] * controls.inputGain * controls.derezIncrement;
                }
                points[k] = simd::pairOf(accumL, accumR);
            }
            // Both branches work in place: points goes in as the gathered input and is read
            // afterwards as the shaped output. The AVX routine takes the whole run in one call,
            // the other path goes step by step.
            if (path == EnginePath::avx) {
                avx::stepNetwork(*network, points, run, controls.feedbackGain, width);
            } else {
                for (int k = 0; k < run; ++k)
                    points[k] = shapeTail(networkStep(*network, points[k], controls.feedbackGain), width);
            }
            // The energy is summed inside the timed call, so its cost is part of the time reported
            // for the network alone.
            for (int k = 0; k < run; ++k) {
                const simd::Pair energy = points[k] * points[k];
                sum += simd::leftLane(energy) + simd::rightLane(energy);
            }
        }
        // Two lanes per step, hence the factor 2. This is the level of the network's shaped steps,
        // not of output frames, so it need not match the engine's figure.
        lastRms = std::sqrt(sum / (2.0 * std::max(steps, 1)));
    }

    double outputRms() const { return lastRms; }

private:
    const NoiseInput& input;
    int steps;
    EnginePath path;
    std::unique_ptr<ReverbNetwork> network;
    BlockControls controls;
    WidthWeights width;
    int cursor = 0;
    double lastRms = 0.0;
};

// How often the network steps per block at a "Derez" value, read off the engine itself: run
// frame by frame, a step is the frame after which the clock's phase is back at exactly 0.
double networkStepsPerBlock(float derez)
{
    ParameterValues parameters = kDefaultParameterValues;
    parameters[ParameterId::derez] = derez;
    auto state = std::make_unique<EngineState>();
    state->initialise();
    constexpr int kBlocks = 40;
    double inL = 0.25, inR = -0.25, outL = 0.0, outR = 0.0;
    const double* inputs[] = {&inL, &inR};
    double* outputs[] = {&outL, &outR};
    long steps = 0;
    for (int i = 0; i < kBlocks * kBenchBlock; ++i) {
        runSampleLoop<double>(*state, parameters, kBenchRate, inputs, outputs, 1);
        if (state->derezPhase == 0.0) ++steps;
    }
    return static_cast<double>(steps) / kBlocks;
}

std::vector<std::string> defaultPeers()
{
    std::vector<std::string> peers;
    const std::filesystem::path folder = "/usr/lib/lxvst";
    std::error_code error;
    // The error_code overload reports a missing folder as false and does not throw, so a machine
    // without it just has no default peers.
    if (!std::filesystem::is_directory(folder, error)) return peers;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        // rfind from position 0 can match only at the start of the name, which makes it a prefix
        // test.
        if (file.rfind("Dragonfly", 0) == 0 && entry.path().extension() == ".so")
            peers.push_back(entry.path().string());
    }
    // Directory iteration has no fixed order. Sorting keeps ids such as peer-1 on the same plug-in
    // from run to run, as long as the folder does not change.
    std::sort(peers.begin(), peers.end());
    return peers;
}

struct Options {
    int rounds = 61;
    double seconds = 1.0;
    double warmup = 2.0;
    std::string plugin = MISTVALE_PLUGIN_PATH;
    std::string sse2Plugin = MISTVALE_SSE2_PLUGIN_PATH;  // empty: not timed
    std::string avxPlugin = MISTVALE_AVX_PLUGIN_PATH;    // timed where the plug-in runs AVX-512
    std::string vst3 = MISTVALE_VST3_PATH;
    std::string clap = MISTVALE_CLAP_PATH;
    std::vector<std::string> peers;
    bool peersGiven = false;
    bool noPeers = false;
    bool list = false;
    std::string profileId;
    std::vector<std::string> only;  // empty: every contender
    double profileSeconds = 0.0;
    std::string summary;
    std::string baseline;
    std::string baselineSse2;
};

[[noreturn]] void usage()
{
    std::fprintf(
        stderr,
        "usage: mistvale_bench [--rounds N] [--seconds S] [--warmup S] [--plugin PATH] [--sse2-plugin PATH]\n"
        "                      [--avx-plugin PATH] [--baseline-sse2 PATH]\n"
        "                      [--vst3 BUNDLE] [--clap PATH] [--peer PATH]... [--no-peers] [--baseline PATH] [--list]\n"
        "                      [--profile ID SECONDS] [--only ID,ID...] [--summary PATH]\n");
    std::exit(2);
}

Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (a == "--rounds")
            o.rounds = std::max(1, std::atoi(value().c_str()));
        else if (a == "--seconds")
            o.seconds = std::atof(value().c_str());
        else if (a == "--warmup")
            o.warmup = std::atof(value().c_str());
        else if (a == "--plugin")
            o.plugin = value();
        else if (a == "--sse2-plugin")
            o.sse2Plugin = value();
        else if (a == "--avx-plugin")
            o.avxPlugin = value();
        else if (a == "--baseline-sse2")
            o.baselineSse2 = value();
        else if (a == "--vst3")
            o.vst3 = value();
        else if (a == "--clap")
            o.clap = value();
        else if (a == "--peer") {
            o.peers.push_back(value());
            o.peersGiven = true;
        } else if (a == "--no-peers")
            o.noPeers = true;
        else if (a == "--list")
            o.list = true;
        else if (a == "--only") {
            const std::string ids = value();
            for (std::size_t from = 0; from <= ids.size();) {
                const std::size_t comma = std::min(ids.find(',', from), ids.size());
                if (comma > from) o.only.push_back(ids.substr(from, comma - from));
                from = comma + 1;
            }
            if (o.only.empty()) usage();
        } else if (a == "--profile") {
            o.profileId = value();
            o.profileSeconds = std::atof(value().c_str());
        } else if (a == "--summary")
            o.summary = value();
        else if (a == "--baseline")
            o.baseline = value();
        else
            usage();
    }
    if (!o.peersGiven) o.peers = defaultPeers();
    if (o.noPeers) o.peers.clear();
    return o;
}

// The map is walked in ascending opcode order, so two plug-ins' lists can be compared side by
// side. One version request and two for the rate read "version x1, getSampleRate x2".
std::string describeCallbacks(const std::map<VstInt32, std::uint64_t>& asked)
{
    if (asked.empty()) return "nothing";
    std::string text;
    for (const auto& [opcode, count] : asked) {
        if (!text.empty()) text += ", ";
        text += opcodeName(opcode) + " x" + std::to_string(count);
    }
    return text;
}

void printRatio(const char* label, const std::vector<double>& ratios)
{
    const Quartiles q = quartilesOf(ratios);
    std::printf("  %-58s %7.3f   [%.3f .. %.3f]\n", label, q.median, q.lower, q.upper);
}

// The pointer leads into the vector, so it holds only until another contender is added.
const Contender* findContender(const std::vector<Contender>& contenders, const std::string& id)
{
    for (const Contender& c : contenders)
        if (c.id == id) return &c;
    return nullptr;
}

// For ids known to be present: the result is not checked for null. Callers must guard the ids of
// optional contenders (sse2-, network-avx, baseline-) with the condition under which those were
// added.
const Contender& contender(const std::vector<Contender>& contenders, const std::string& id)
{
    return *findContender(contenders, id);
}

// A two-point fit over "Derez", round by round: block time = per-frame work x frames + step
// cost x steps, from the defaults and "Derez" 0. Absolute times drift with the machine, so each
// round gives its own fit; the medians are reported.
struct DerezFit {
    std::vector<double> perFrame;  // ns per frame, without the network
    std::vector<double> perStep;   // ns per network step with its tail shaping
};

// Both contenders must come from the same run, and the two step counts must differ. Say 256 steps
// take 30000 ns and 56 steps take 10000 ns: a step costs 20000 / 200 = 100 ns, and each frame
// (10000 - 5600) / 512 = 8.6 ns.
DerezFit fitOverDerez(const Contender& defaults, const Contender& slowest, double defaultSteps, double slowestSteps)
{
    DerezFit fit;
    for (std::size_t r = 0; r < defaults.nsPerBlock.size(); ++r) {
        const double step = (defaults.nsPerBlock[r] - slowest.nsPerBlock[r]) / (defaultSteps - slowestSteps);
        fit.perStep.push_back(step);
        fit.perFrame.push_back((slowest.nsPerBlock[r] - slowestSteps * step) / kBenchBlock);
    }
    return fit;
}

// The median of the per-round ratios, not the ratio of two medians, so both times in a ratio were
// measured close together.
double medianRatio(const std::vector<Contender>& contenders, const std::string& numerator,
                   const std::string& denominator)
{
    return quartilesOf(pairedRatios(contender(contenders, numerator), contender(contenders, denominator))).median;
}

// Each block timed on its own, `passes` times over the same run of blocks; per block position the
// fastest pass counts, so that a preemption by another job on the machine is not taken for a slow
// block, while a block that is slow every time (more network steps, say) still is.
struct BlockSpread {
    // Both in ns per block, as the clock gives them; main divides by 1e3 to print microseconds.
    double median, worst;
};

template <typename Block>
BlockSpread blockSpread(Block& block, int blocks, int passes)
{
    using Clock = std::chrono::steady_clock;
    // The start value is far above any real time, so the first pass replaces it at every position.
    std::vector<double> fastest(static_cast<std::size_t>(blocks), 1e300);
    for (int pass = 0; pass < passes; ++pass) {
        for (int b = 0; b < blocks; ++b) {
            const auto start = Clock::now();
            block.process();
            // The second clock read is taken inside the expression, right after the block. Every
            // single-block figure thus carries the cost of reading the clock, which the long
            // samples of runInterleaved spread over many blocks.
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            fastest[static_cast<std::size_t>(b)] = std::min(fastest[static_cast<std::size_t>(b)], ns);
        }
    }
    const Quartiles q = quartilesOf(fastest);
    // The worst block is the largest of the per-position minima, so a disturbance has to hit the
    // same position in all passes to show up here.
    return {q.median, *std::max_element(fastest.begin(), fastest.end())};
}

// The Dragonfly Plate among the peers, or empty.
std::string platePeer(const std::vector<std::string>& peers)
{
    for (const std::string& path : peers)
        if (std::filesystem::path(path).filename().string().find("Plate") != std::string::npos) return path;
    return {};
}

// Instances of one plug-in file, each with its own buffers, processed one after the other, a
// 512-frame block each: a host's tracks, every one with its own reverb.
class InstancesInTurn {
public:
    static constexpr int kInstances = 16;

    static std::unique_ptr<InstancesInTurn> open(const std::string& path, const NoiseInput& input, std::string* error)
    {
        auto group = std::unique_ptr<InstancesInTurn>(new InstancesInTurn);
        for (int i = 0; i < kInstances; ++i) {
            group->plugins.push_back(BenchPlugin::open(path, error));
            if (!group->plugins.back()) return nullptr;
            group->plugins.back()->startProcessing();
            group->blocks.push_back(std::make_unique<HostedBlock<float>>(*group->plugins.back(), input));
        }
        return group;
    }

    void process()
    {
        for (auto& block : blocks) block->process();
    }

    double outputRms() const { return blocks.front()->outputRms(); }
    int framesPerCall() const { return kInstances * blocks.front()->framesPerCall(); }

private:
    InstancesInTurn() = default;
    std::vector<std::unique_ptr<BenchPlugin>> plugins;
    std::vector<std::unique_ptr<HostedBlock<float>>> blocks;
};

[[noreturn]] void cannotOpen(const std::string& what, const std::string& error)
{
    std::fprintf(stderr, "cannot open %s: %s\n", what.c_str(), error.c_str());
    std::exit(1);
}

// Which build of the plug-in a Mistvale contender runs: the plug-in, its build on the SSE2 path
// (where the two points of that path's fit over "Derez" come from) or its build on the AVX path
// (timed where the plug-in itself takes the AVX-512 path).
enum class Build { plugin, sse2, avx };
enum class Precision { float32, float64 };
enum class Signal { noise, silence };

// What one contender changes from the defaults: a parameter, the host's rate or its block size.
struct Change {
    int parameter = -1;
    float value = 0.0f;
    float rate = kBenchRate;
    int block = kBenchBlock;
};

constexpr Change valueOf(ParameterId id, float value)
{
    return {indexOf(id), value};
}

constexpr Change rateOf(float rate)
{
    return {-1, 0.0f, rate};
}

constexpr Change blockOf(int frames)
{
    return {-1, 0.0f, kBenchRate, frames};
}

// Mistvale through its plug-in entry: the defaults through both processing calls, then one
// setting changed at a time, in the order the rounds take them.
struct Variant {
    const char* id;
    const char* name;  // after "Mistvale plug-in, "
    Build build;
    Precision precision;
    Signal signal;
    Change change;
};

const Variant kVariants[] = {
    {"plugin-float", "float", Build::plugin, Precision::float32, Signal::noise, {}},
    {"plugin-double", "double", Build::plugin, Precision::float64, Signal::noise, {}},
    {"silence-float", "float, silence", Build::plugin, Precision::float32, Signal::silence, {}},
    {"silence-double", "double, silence", Build::plugin, Precision::float64, Signal::silence, {}},
    {"replace-1", "float, Replace 1", Build::plugin, Precision::float32, Signal::noise,
     valueOf(ParameterId::replace, 1.0f)},
    {"rate-96k", "float, 96 kHz", Build::plugin, Precision::float32, Signal::noise, rateOf(96000.0f)},
    {"block-32", "float, 32-frame blocks", Build::plugin, Precision::float32, Signal::noise, blockOf(32)},
    {"block-4096", "float, 4096-frame blocks", Build::plugin, Precision::float32, Signal::noise, blockOf(4096)},
    {"derez-0.50", "float, Derez 0.50", Build::plugin, Precision::float32, Signal::noise,
     valueOf(ParameterId::derez, 0.5f)},
    {"derez-0.25", "float, Derez 0.25", Build::plugin, Precision::float32, Signal::noise,
     valueOf(ParameterId::derez, 0.25f)},
    {"derez-0.00", "float, Derez 0.00", Build::plugin, Precision::float32, Signal::noise,
     valueOf(ParameterId::derez, 0.0f)},
    {"sse2-float", "SSE2 path, float", Build::sse2, Precision::float32, Signal::noise, {}},
    {"sse2-double", "SSE2 path, double", Build::sse2, Precision::float64, Signal::noise, {}},
    {"sse2-silence-float", "SSE2 path, float, silence", Build::sse2, Precision::float32, Signal::silence, {}},
    {"sse2-silence-double", "SSE2 path, double, silence", Build::sse2, Precision::float64, Signal::silence, {}},
    {"sse2-derez-0.00", "SSE2 path, float, Derez 0.00", Build::sse2, Precision::float32, Signal::noise,
     valueOf(ParameterId::derez, 0.0f)},
    {"avx-float", "AVX path, float", Build::avx, Precision::float32, Signal::noise, {}},
    {"avx-block-32", "AVX path, float, 32-frame blocks", Build::avx, Precision::float32, Signal::noise, blockOf(32)},
};

// The "Derez" settings of the fit and of the ratios against the defaults.
constexpr float kDerezSettings[] = {0.5f, 0.25f, 0.0f};

// Which contenders a ratio needs beyond those every run has.
enum class Needs { nothing, avxBuild, plate, plateAndAvxBuild, baseline, sse2AndBaselineSse2, sse2 };

struct Ratio {
    const char* label;
    const char* numerator;
    const char* denominator;
    Needs needs;
};

// Mistvale against itself, in the order they are printed and summarised.
const Ratio kRatios[] = {
    {"double / float", "plugin-double", "plugin-float", Needs::nothing},
    {"engine direct: double / float", "engine-double", "engine-float", Needs::nothing},
    {"float: engine direct / plug-in", "engine-float", "plugin-float", Needs::nothing},
    {"silence / noise, float", "silence-float", "plugin-float", Needs::nothing},
    {"silence / noise, double", "silence-double", "plugin-double", Needs::nothing},
    {"Replace 1 / Replace 0.5", "replace-1", "plugin-float", Needs::nothing},
    {"96 kHz / 48 kHz (3 frames per step against 2)", "rate-96k", "plugin-float", Needs::nothing},
    {"32-frame / 512-frame blocks", "block-32", "plugin-float", Needs::nothing},
    {"4096-frame / 512-frame blocks", "block-4096", "plugin-float", Needs::nothing},
    {"VST3 / VST 2.4 plug-in, float", "vst3-float", "plugin-float", Needs::nothing},
    {"VST3 / VST 2.4 plug-in, double", "vst3-double", "plugin-double", Needs::nothing},
    {"CLAP / VST 2.4, float", "clap-float", "plugin-float", Needs::nothing},
    {"CLAP / VST 2.4, double", "clap-double", "plugin-double", Needs::nothing},
    {"AVX-512 path / AVX path, float", "plugin-float", "avx-float", Needs::avxBuild},
    {"AVX path: 32-frame / 512-frame blocks", "avx-block-32", "avx-float", Needs::avxBuild},
    {"16 instances in turn, AVX-512 path / AVX path", "instances-16", "avx-instances-16", Needs::avxBuild},
    {"16 instances in turn / one instance, per block", "instances-16", "plugin-float", Needs::nothing},
    {"Dragonfly Plate / Mistvale, 16 instances in turn", "plate-instances-16", "instances-16", Needs::plate},
    {"Dragonfly Plate / Mistvale, 32-frame blocks", "plate-block-32", "block-32", Needs::plate},
    {"Dragonfly Plate / Mistvale AVX path, 16 instances in turn", "plate-instances-16", "avx-instances-16",
     Needs::plateAndAvxBuild},
    {"this build / the baseline, double", "plugin-double", "baseline-double", Needs::baseline},
    {"this build / the baseline, 32-frame blocks", "block-32", "baseline-block-32", Needs::baseline},
    {"this build / the baseline, 16 instances in turn", "instances-16", "baseline-instances-16", Needs::baseline},
    {"SSE2 path / the baseline's SSE2 build, float", "sse2-float", "baseline-sse2-float", Needs::sse2AndBaselineSse2},
    {"SSE2 path / plug-in, float", "sse2-float", "plugin-float", Needs::sse2},
    {"SSE2 path: double / float", "sse2-double", "sse2-float", Needs::sse2},
    {"SSE2 path: silence / noise, float", "sse2-silence-float", "sse2-float", Needs::sse2},
    {"SSE2 path: silence / noise, double", "sse2-silence-double", "sse2-double", Needs::sse2},
};

// Each path against the baseline, each figure taken round by round.
struct AgainstBaseline {
    std::vector<double> block, frame, step;
};

// Worst block over the median block, float and double.
struct WorstBlocks {
    double floats = 0.0, doubles = 0.0;
};

// One run: the plug-ins, the contenders in the order the rounds take them (each owns its buffers,
// kept here for the run) and the figures drawn from their times.
class Bench {
public:
    explicit Bench(const Options& options)
        : options(options), sse2(!options.sse2Plugin.empty()),
          avxBuild(!options.avxPlugin.empty() && fastestPath() == EnginePath::avx512),
          avxRuns(simd::processorRunsAvx()), platePath(platePeer(options.peers))
    {
    }

    void openContenders();
    int list() const;
    int profile() const;
    int timeOnly();
    int timeAll();

private:
    bool has(Needs needs) const;
    const std::string& fileOf(Build build) const;
    void openPlugins();
    void addHosted(const std::string& id, const std::string& name, BenchPlugin& plugin, const NoiseInput& in,
                   bool doublePath, int block);
    void addGroup(const std::string& id, const std::string& name, const std::string& file);
    void addEngineAndNetwork();
    void addPlateAndGroups();
    void addBaselines();
    RunShape shape() const;
    const Contender& contender(const std::string& id) const { return bench::contender(contenders, id); }
    BenchPlugin& variantPlugin(const std::string& id) const;

    void printTimes() const;
    void printRatios() const;
    void printFits();
    void printAgainstBaseline();
    void printWorstBlocks();
    void printCallbacks() const;
    int writeSummary() const;

    const Options& options;
    const NoiseInput input{188};  // about 2 s of audio, cycled
    const NoiseInput silence{188, 0.0};
    const ParameterValues defaults = kDefaultParameterValues;
    const bool sse2, avxBuild, avxRuns;
    const std::string platePath;
    double defaultSteps = 0.0;  // network steps per block at the defaults
    std::string error;

    std::vector<const Variant*> variants;
    std::vector<std::unique_ptr<BenchPlugin>> variantPlugins;  // one per variant
    std::vector<std::unique_ptr<BenchPlugin>> baselines, peers;
    std::unique_ptr<BenchPlugin> plateSmallBlocks, baselineSse2;
    std::vector<std::unique_ptr<HostedBlock<float>>> floatBlocks;
    std::vector<std::unique_ptr<HostedBlock<double>>> doubleBlocks;
    std::optional<EngineBlock<float>> engineFloat;
    std::optional<EngineBlock<double>> engineDouble;
    std::optional<NetworkBlock> networkAlone, networkAloneAvx;
    Vst3Blocks vst3Blocks;
    std::unique_ptr<ClapContenders> clap;
    std::vector<std::unique_ptr<InstancesInTurn>> groups;
    std::vector<Contender> contenders;

    // The figures, as the report and the summary take them.
    double elapsed = 0.0;
    double zeroDerezSteps = 0.0;
    DerezFit fit, sse2Fit, baselineFit;
    double nsPerFrame = 0.0, nsPerStep = 0.0, networkNsPerStep = 0.0, networkAvxNsPerStep = 0.0;
    AgainstBaseline baselineRatios, sse2BaselineRatios;
    WorstBlocks worst, sse2Worst;
};

bool Bench::has(Needs needs) const
{
    switch (needs) {
    case Needs::nothing: return true;
    case Needs::avxBuild: return avxBuild;
    case Needs::plate: return !platePath.empty();
    case Needs::plateAndAvxBuild: return !platePath.empty() && avxBuild;
    case Needs::baseline: return !baselines.empty();
    case Needs::sse2AndBaselineSse2: return sse2 && baselineSse2;
    case Needs::sse2: return sse2;
    }
    return false;
}

const std::string& Bench::fileOf(Build build) const
{
    return build == Build::sse2 ? options.sse2Plugin : build == Build::avx ? options.avxPlugin : options.plugin;
}

BenchPlugin& Bench::variantPlugin(const std::string& id) const
{
    for (std::size_t v = 0; v < variants.size(); ++v)
        if (variants[v]->id == id) return *variantPlugins[v];
    std::abort();
}

// The variants a run has, then another build at the defaults and at "Derez" 0 (the two points of
// its own fit), then the peers.
void Bench::openPlugins()
{
    for (const Variant& v : kVariants) {
        if ((v.build == Build::sse2 && !sse2) || (v.build == Build::avx && !avxBuild)) continue;
        const std::string& file = fileOf(v.build);
        const bool doublePath = v.precision == Precision::float64;
        std::unique_ptr<BenchPlugin> plugin = BenchPlugin::open(file, &error, v.change.rate);
        if (!plugin || (doublePath && !plugin->canDoubleReplacing()))
            cannotOpen(file + (doublePath ? " with a double path" : ""), error);
        if (v.change.parameter >= 0) plugin->effect().setParameter(v.change.parameter, v.change.value);
        variants.push_back(&v);
        variantPlugins.push_back(std::move(plugin));
    }
    if (!options.baseline.empty()) {
        for (const float derez : {defaults[ParameterId::derez], 0.0f}) {
            baselines.push_back(BenchPlugin::open(options.baseline, &error));
            if (!baselines.back()) cannotOpen("the baseline " + options.baseline, error);
            baselines.back()->effect().setParameter(kDerezIndex, derez);
        }
    }
    for (const std::string& path : options.peers) {
        std::unique_ptr<BenchPlugin> peer = BenchPlugin::open(path, &error);
        if (!peer) {
            std::fprintf(stderr, "skipping peer %s: %s\n", path.c_str(), error.c_str());
            continue;
        }
        peers.push_back(std::move(peer));
    }
}

void Bench::addHosted(const std::string& id, const std::string& name, BenchPlugin& plugin, const NoiseInput& in,
                      bool doublePath, int block)
{
    if (doublePath) {
        doubleBlocks.push_back(std::make_unique<HostedBlock<double>>(plugin, in, block));
        HostedBlock<double>* b = doubleBlocks.back().get();
        contenders.push_back({id, name, [b] { b->process(); }, [b] { return b->outputRms(); }, {}, b->framesPerCall()});
    } else {
        floatBlocks.push_back(std::make_unique<HostedBlock<float>>(plugin, in, block));
        HostedBlock<float>* b = floatBlocks.back().get();
        contenders.push_back({id, name, [b] { b->process(); }, [b] { return b->outputRms(); }, {}, b->framesPerCall()});
    }
}

void Bench::addGroup(const std::string& id, const std::string& name, const std::string& file)
{
    groups.push_back(InstancesInTurn::open(file, input, &error));
    if (!groups.back()) cannotOpen("16 instances of " + file, error);
    InstancesInTurn* g = groups.back().get();
    contenders.push_back({id,
                          name,
                          [g] { g->process(); },
                          [g] { return g->outputRms(); },
                          {},
                          g->framesPerCall(),
                          InstancesInTurn::kInstances});
}

// The engine called directly, the VST3 build, and the network alone on each path.
void Bench::addEngineAndNetwork()
{
    EngineBlock<float>* f = &engineFloat.emplace(input, defaults);
    EngineBlock<double>* d = &engineDouble.emplace(input, defaults);
    contenders.push_back(
        {"engine-float", "Mistvale engine direct, float", [f] { f->process(); }, [f] { return f->outputRms(); }, {}});
    contenders.push_back(
        {"engine-double", "Mistvale engine direct, double", [d] { d->process(); }, [d] { return d->outputRms(); }, {}});
    if (!addVst3Contenders(options.vst3, input, vst3Blocks, contenders, &error))
        cannotOpen("the VST3 bundle " + options.vst3, error);
    defaultSteps = networkStepsPerBlock(defaults[ParameterId::derez]);
    const int steps = static_cast<int>(std::lround(defaultSteps));
    NetworkBlock* sse2Network = &networkAlone.emplace(input, steps, EnginePath::sse2);
    NetworkBlock* avxNetwork = &networkAloneAvx.emplace(input, steps, EnginePath::avx);
    char name[64];
    std::snprintf(name, sizeof name, "network alone, SSE2, %ld steps", std::lround(defaultSteps));
    contenders.push_back({"network",
                          name,
                          [sse2Network] { sse2Network->process(); },
                          [sse2Network] { return sse2Network->outputRms(); },
                          {}});
    if (avxRuns) {
        std::snprintf(name, sizeof name, "network alone, AVX, %ld steps", std::lround(defaultSteps));
        contenders.push_back({"network-avx",
                              name,
                              [avxNetwork] { avxNetwork->process(); },
                              [avxNetwork] { return avxNetwork->outputRms(); },
                              {}});
    }
}

// Dragonfly Plate, the nearest peer, in 32-frame blocks and as 16 instances in turn beside
// Mistvale's (each instance a 512-frame block of its own, as a host's tracks take them), so that
// the caches hold 16 states instead of one.
void Bench::addPlateAndGroups()
{
    if (!platePath.empty() && (plateSmallBlocks = BenchPlugin::open(platePath, &error))) {
        plateSmallBlocks->startProcessing();
        addHosted("plate-block-32", "Dragonfly Plate, float, 32-frame blocks", *plateSmallBlocks, input, false, 32);
    }
    addGroup("instances-16", "Mistvale plug-in, float, 16 instances in turn", options.plugin);
    if (avxBuild) addGroup("avx-instances-16", "AVX path, float, 16 instances in turn", options.avxPlugin);
    if (!platePath.empty()) addGroup("plate-instances-16", "Dragonfly Plate, float, 16 instances in turn", platePath);
}

// The baseline at the defaults and at "Derez" 0, and where a change may move the other figures:
// the double path, small blocks, 16 instances in turn; and the baseline's SSE2 build.
void Bench::addBaselines()
{
    if (!baselines.empty()) {
        addHosted("baseline-float", "baseline build, float", *baselines[0], input, false, kBenchBlock);
        addHosted("baseline-derez-0.00", "baseline build, float, Derez 0.00", *baselines[1], input, false, kBenchBlock);
        for (const char* id : {"baseline-double", "baseline-block-32"}) {
            baselines.push_back(BenchPlugin::open(options.baseline, &error));
            if (!baselines.back()) cannotOpen("the baseline " + options.baseline, error);
            const bool doublePath = id == std::string("baseline-double");
            addHosted(id, doublePath ? "baseline build, double" : "baseline build, float, 32-frame blocks",
                      *baselines.back(), input, doublePath, doublePath ? kBenchBlock : 32);
        }
        addGroup("baseline-instances-16", "baseline build, float, 16 instances in turn", options.baseline);
    }
    if (!options.baselineSse2.empty()) {
        baselineSse2 = BenchPlugin::open(options.baselineSse2, &error);
        if (!baselineSse2) cannotOpen("the baseline " + options.baselineSse2, error);
        baselineSse2->startProcessing();
        addHosted("baseline-sse2-float", "baseline's SSE2 build, float", *baselineSse2, input, false, kBenchBlock);
    }
}

void Bench::openContenders()
{
    openPlugins();
    for (std::size_t v = 0; v < variants.size(); ++v) {
        const Variant& row = *variants[v];
        addHosted(row.id, std::string("Mistvale plug-in, ") + row.name, *variantPlugins[v],
                  row.signal == Signal::silence ? silence : input, row.precision == Precision::float64,
                  row.change.block);
    }
    addEngineAndNetwork();
    // The CLAP build beside the VST 2.4 one, in the same rounds.
    clap = ClapContenders::open(options.clap, input, &error);
    if (!clap) cannotOpen("the CLAP " + options.clap, error);
    clap->addTo(contenders);
    for (std::size_t p = 0; p < peers.size(); ++p)
        addHosted("peer-" + std::to_string(p + 1), peers[p]->name() + ", float", *peers[p], input, false, kBenchBlock);
    addPlateAndGroups();
    addBaselines();

    for (auto& plugin : variantPlugins) plugin->startProcessing();
    for (auto& baseline : baselines) baseline->startProcessing();
    for (auto& peer : peers) peer->startProcessing();
}

int Bench::list() const
{
    for (const Contender& c : contenders) std::printf("%-14s %s\n", c.id.c_str(), c.name.c_str());
    return 0;
}

int Bench::profile() const
{
    const Contender* chosen = findContender(contenders, options.profileId);
    if (!chosen) {
        std::fprintf(stderr, "no contender %s (see --list)\n", options.profileId.c_str());
        return 2;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.profileSeconds);
    long frames = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int b = 0; b < 64; ++b) chosen->processBlock();
        frames += 64L * chosen->framesPerCall;
    }
    std::printf("%s: %ld frames, %ld blocks, output rms %.4g\n", chosen->name.c_str(), frames, frames / kBenchBlock,
                chosen->outputRms());
    return 0;
}

RunShape Bench::shape() const
{
    RunShape shape;
    shape.rounds = options.rounds;
    shape.blocksPerSample = std::max(1, static_cast<int>(std::lround(options.seconds / kBlockSeconds)));
    shape.warmupBlocks = std::max(0, static_cast<int>(std::lround(options.warmup / kBlockSeconds)));
    // Each round's untimed blocks take every instance once through Mistvale's longest line (at the
    // defaults) and a block more, a peer as much audio: the whole of each state is back in the
    // caches, where the contenders before it in the round had pushed it out to memory, so that the
    // timed blocks see the states as a host's steady playing does, not a first pass over them
    // after the others ran (which moved 16 instances in turn by 5 to 20 % from run to run, and
    // every contender after them with it).
    shape.roundWarmupBlocks =
        static_cast<int>(std::ceil(*std::max_element(lineLength.begin(), lineLength.end()) / defaultSteps)) + 1;
    return shape;
}

int Bench::timeOnly()
{
    std::vector<Contender> chosen;
    for (const std::string& id : options.only) {
        const Contender* c = findContender(contenders, id);
        if (!c) {
            std::fprintf(stderr, "no contender %s (see --list)\n", id.c_str());
            return 2;
        }
        chosen.push_back(*c);
    }
    runInterleaved(chosen, shape());
    std::printf("  %-44s %-18s %-21s %s\n", "contender", "id", "us/512 frames [q1..q3]",
                ("/ " + chosen.front().id + " [q1 .. q3]").c_str());
    for (const Contender& c : chosen) {
        const Quartiles q = quartilesOf(c.nsPerBlock);
        const Quartiles r = quartilesOf(pairedRatios(c, chosen.front()));
        std::printf("  %-44s %-18s %6.2f [%.2f .. %.2f]   %.3f [%.3f .. %.3f]\n", c.name.c_str(), c.id.c_str(),
                    q.median / 1e3, q.lower / 1e3, q.upper / 1e3, r.median, r.lower, r.upper);
    }
    return 0;
}

void Bench::printTimes() const
{
    std::printf("  %-44s %-14s %-21s %10s %10s\n", "contender", "id", "us/512 frames [q1..q3]", "x realtime",
                "out rms");
    for (const Contender& c : contenders) {
        const Quartiles q = quartilesOf(c.nsPerBlock);
        char spread[64];
        std::snprintf(spread, sizeof spread, "%.2f [%.2f .. %.2f]", q.median / 1e3, q.lower / 1e3, q.upper / 1e3);
        std::printf("  %-44s %-14s %-21s %10.1f %10.3g\n", c.name.c_str(), c.id.c_str(), spread,
                    kBlockSeconds * 1e9 / q.median, c.outputRms());
    }
    std::printf("\nThe plug-in runs its %s path on this machine%s.\n",
                fastestPath() == EnginePath::avx512 ? "AVX-512"
                : fastestPath() != EnginePath::sse2 ? "AVX"
                                                    : "SSE2",
                sse2 ? "; the SSE2 path contenders are its build mistvale-sse2" : "");
}

void Bench::printRatios() const
{
    const Contender& pluginFloat = contender("plugin-float");
    std::printf("\nRatios: median of the per-round ratios [q1 .. q3], time for the same audio\n");
    std::printf(" peer / Mistvale (above 1: Mistvale is faster)\n");
    for (std::size_t p = 0; p < peers.size(); ++p) {
        const Contender& peer = contender("peer-" + std::to_string(p + 1));
        printRatio((peers[p]->name() + " / Mistvale float").c_str(), pairedRatios(peer, pluginFloat));
        if (sse2)
            printRatio((peers[p]->name() + " / Mistvale float, SSE2 path").c_str(),
                       pairedRatios(peer, contender("sse2-float")));
        if (avxBuild)
            printRatio((peers[p]->name() + " / Mistvale float, AVX path").c_str(),
                       pairedRatios(peer, contender("avx-float")));
    }
    if (peers.empty()) std::printf("  (no peers)\n");
    std::printf(" Mistvale against itself at the defaults (plug-in, float, noise)\n");
    for (const Ratio& r : kRatios)
        if (has(r.needs)) printRatio(r.label, pairedRatios(contender(r.numerator), contender(r.denominator)));
}

// Per frame and per step, on each path, from the fit over "Derez", and the network alone.
void Bench::printFits()
{
    const Contender& pluginFloat = contender("plugin-float");
    std::printf(" Derez against Derez 1.00 = %.1f network steps per block\n", defaultSteps);
    for (const float derez : kDerezSettings) {
        char id[32], label[96];
        std::snprintf(id, sizeof id, "derez-%.2f", derez);
        const double steps = networkStepsPerBlock(derez);
        if (derez == 0.0f) zeroDerezSteps = steps;
        std::snprintf(label, sizeof label, "Derez %.2f (%.2f steps per block) / Derez 1.00", derez, steps);
        printRatio(label, pairedRatios(contender(id), pluginFloat));
    }
    std::printf(" the network's share\n");
    printRatio("network alone, SSE2 / engine direct float",
               pairedRatios(contender("network"), contender("engine-float")));
    if (avxRuns) printRatio("network alone, AVX / SSE2", pairedRatios(contender("network-avx"), contender("network")));

    fit = fitOverDerez(pluginFloat, contender("derez-0.00"), defaultSteps, zeroDerezSteps);
    if (sse2)
        sse2Fit = fitOverDerez(contender("sse2-float"), contender("sse2-derez-0.00"), defaultSteps, zeroDerezSteps);
    auto perStep = [&](const char* id) {
        std::vector<double> ns;
        for (const double block : contender(id).nsPerBlock) ns.push_back(block / defaultSteps);
        return quartilesOf(ns).median;
    };
    const double stepShare = 1.0 - quartilesOf(pairedRatios(contender("derez-0.00"), pluginFloat)).median;
    nsPerFrame = quartilesOf(fit.perFrame).median;
    nsPerStep = quartilesOf(fit.perStep).median;
    networkNsPerStep = perStep("network");
    networkAvxNsPerStep = avxRuns ? perStep("network-avx") : 0.0;
    std::printf("\nFit over Derez (median of per-round fits): the plug-in, %.1f ns per frame without the network,\n"
                "%.1f ns per network step with its tail shaping (%.0f%% of a default block)",
                nsPerFrame, nsPerStep, 100.0 * stepShare);
    if (sse2)
        std::printf("; the SSE2 path, %.1f ns per frame, %.1f ns per step", quartilesOf(sse2Fit.perFrame).median,
                    quartilesOf(sse2Fit.perStep).median);
    std::printf(".\nThe network alone, with its tail shaping: %.1f ns per step on SSE2", networkNsPerStep);
    if (avxRuns) std::printf(", %.1f on AVX", networkAvxNsPerStep);
    std::printf(".\n");
}

void Bench::printAgainstBaseline()
{
    if (baselines.empty()) return;
    const Contender& baseline = contender("baseline-float");
    baselineFit = fitOverDerez(baseline, contender("baseline-derez-0.00"), defaultSteps, zeroDerezSteps);
    auto against = [&](const Contender& defaultsOnPath, const DerezFit& pathFit) {
        AgainstBaseline a;
        a.block = pairedRatios(defaultsOnPath, baseline);
        for (std::size_t r = 0; r < pathFit.perFrame.size(); ++r) {
            a.frame.push_back(pathFit.perFrame[r] / baselineFit.perFrame[r]);
            a.step.push_back(pathFit.perStep[r] / baselineFit.perStep[r]);
        }
        return a;
    };
    std::printf("\nThe baseline %s: %.1f ns per frame, %.1f ns per step. This build / the baseline:\n",
                options.baseline.c_str(), quartilesOf(baselineFit.perFrame).median,
                quartilesOf(baselineFit.perStep).median);
    baselineRatios = against(contender("plugin-float"), fit);
    printRatio("time per block, float", baselineRatios.block);
    printRatio("per-frame work (fit over Derez)", baselineRatios.frame);
    printRatio("network step with tail shaping (fit over Derez)", baselineRatios.step);
    if (sse2) {
        sse2BaselineRatios = against(contender("sse2-float"), sse2Fit);
        printRatio("SSE2 path: time per block, float", sse2BaselineRatios.block);
        printRatio("SSE2 path: per-frame work (fit over Derez)", sse2BaselineRatios.frame);
        printRatio("SSE2 path: network step with tail shaping (fit over Derez)", sse2BaselineRatios.step);
    }
}

// Worst block against the median, each block timed alone (see blockSpread), on each path.
void Bench::printWorstBlocks()
{
    auto spreadOf = [&](const std::string& floatId, const std::string& doubleId) {
        HostedBlock<float> spreadFloat(variantPlugin(floatId), input);
        HostedBlock<double> spreadDouble(variantPlugin(doubleId), input);
        const BlockSpread f = blockSpread(spreadFloat, 1000, 5), d = blockSpread(spreadDouble, 1000, 5);
        std::printf("  %s: float median %.2f us, worst %.2f us (%.2f x); double median %.2f us, worst %.2f us "
                    "(%.2f x)\n",
                    floatId.c_str(), f.median / 1e3, f.worst / 1e3, f.worst / f.median, d.median / 1e3, d.worst / 1e3,
                    d.worst / d.median);
        return WorstBlocks{f.worst / f.median, d.worst / d.median};
    };
    std::printf("\nSingle blocks (1000 blocks, fastest of 5 passes each):\n");
    worst = spreadOf("plugin-float", "plugin-double");
    if (sse2) sse2Worst = spreadOf("sse2-float", "sse2-double");
    std::printf("Instance state: %zu bytes (EngineState), allocated once with the instance\n", sizeof(EngineState));
}

void Bench::printCallbacks() const
{
    std::printf("\nWhat each plug-in asked of the host (its callback answers version, sample rate, block size):\n");
    auto reportCallbacks = [](BenchPlugin& plugin) {
        const AEffect& r = plugin.effect().record();
        std::printf("  %s (entry %s, %d in, %d out, %d parameters, double path %s)\n", plugin.name().c_str(),
                    plugin.entryName(), r.numInputs, r.numOutputs, r.numParams,
                    plugin.canDoubleReplacing() ? "yes" : "no");
        std::printf("    set-up: %s\n    processing: %s\n", describeCallbacks(plugin.callbacks().setup).c_str(),
                    describeCallbacks(plugin.callbacks().processing).c_str());
    };
    reportCallbacks(variantPlugin("plugin-float"));
    for (auto& peer : peers) reportCallbacks(*peer);
}

// The headline figures as "key value" lines, for bench/run.sh. Binary, so that Windows writes LF
// line ends too: run.sh reads the fields with awk.
int Bench::writeSummary() const
{
    FILE* out = std::fopen(options.summary.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", options.summary.c_str());
        return 1;
    }
    auto put = [&](const char* key, double value) { std::fprintf(out, "%s %.6g\n", key, value); };
    put("float_us_per_block", quartilesOf(contender("plugin-float").nsPerBlock).median / 1e3);
    put("double_us_per_block", quartilesOf(contender("plugin-double").nsPerBlock).median / 1e3);
    for (std::size_t p = 0; p < peers.size(); ++p) {
        std::string key = peers[p]->name();
        for (char& ch : key)
            if (ch == ' ') ch = '_';
        const std::string peer = "peer-" + std::to_string(p + 1);
        std::fprintf(out, "peer:%s %.6g\n", key.c_str(), medianRatio(contenders, peer, "plugin-float"));
        if (sse2) std::fprintf(out, "peer_sse2:%s %.6g\n", key.c_str(), medianRatio(contenders, peer, "sse2-float"));
        if (avxBuild) std::fprintf(out, "peer_avx:%s %.6g\n", key.c_str(), medianRatio(contenders, peer, "avx-float"));
    }
    for (const Ratio& r : kRatios)
        if (has(r.needs))
            std::fprintf(out, "ratio:%s/%s %.6g\n", r.numerator, r.denominator,
                         medianRatio(contenders, r.numerator, r.denominator));
    put("plugin_on_avx", fastestPath() != EnginePath::sse2 ? 1.0 : 0.0);
    put("plugin_on_avx512", fastestPath() == EnginePath::avx512 ? 1.0 : 0.0);
    put("ns_per_frame", nsPerFrame);
    put("ns_per_step", nsPerStep);
    put("network_ns_per_step", networkNsPerStep);
    if (avxRuns) put("network_avx_ns_per_step", networkAvxNsPerStep);
    put("worst_over_median_float", worst.floats);
    put("worst_over_median_double", worst.doubles);
    put("state_bytes", static_cast<double>(sizeof(EngineState)));
    if (sse2) {
        put("sse2_float_us_per_block", quartilesOf(contender("sse2-float").nsPerBlock).median / 1e3);
        put("sse2_ns_per_frame", quartilesOf(sse2Fit.perFrame).median);
        put("sse2_ns_per_step", quartilesOf(sse2Fit.perStep).median);
        put("sse2_worst_over_median_float", sse2Worst.floats);
        put("sse2_worst_over_median_double", sse2Worst.doubles);
    }
    if (!baselines.empty()) {
        put("baseline_ns_per_frame", quartilesOf(baselineFit.perFrame).median);
        put("baseline_ns_per_step", quartilesOf(baselineFit.perStep).median);
        put("baseline_block_ratio", quartilesOf(baselineRatios.block).median);
        put("baseline_frame_ratio", quartilesOf(baselineRatios.frame).median);
        put("baseline_step_ratio", quartilesOf(baselineRatios.step).median);
        if (sse2) {
            put("baseline_sse2_block_ratio", quartilesOf(sse2BaselineRatios.block).median);
            put("baseline_sse2_frame_ratio", quartilesOf(sse2BaselineRatios.frame).median);
            put("baseline_sse2_step_ratio", quartilesOf(sse2BaselineRatios.step).median);
        }
    }
    std::fclose(out);
    return 0;
}

int Bench::timeAll()
{
    const RunShape run = shape();
    std::printf("Mistvale benchmarks: %.0f Hz, %d-frame blocks, stereo noise at 0.5, default parameters, unless "
                "named\n",
                static_cast<double>(kBenchRate), kBenchBlock);
    std::printf("%zu contenders interleaved: %d rounds x %.2f s of audio each, after %.2f s of warm-up\n\n",
                contenders.size(), run.rounds, run.blocksPerSample * kBlockSeconds, run.warmupBlocks * kBlockSeconds);
    std::fflush(stdout);
    const auto started = std::chrono::steady_clock::now();
    runInterleaved(contenders, run);
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    printTimes();
    printRatios();
    printFits();
    printAgainstBaseline();
    printWorstBlocks();
    printCallbacks();
    std::printf("\nTimed run: %.1f s\n", elapsed);
    return options.summary.empty() ? 0 : writeSummary();
}

}  // namespace

}  // namespace mistvale::bench

int main(int argc, char** argv)
{
    using namespace mistvale::bench;
    const Options options = parseOptions(argc, argv);
    Bench bench(options);
    bench.openContenders();
    if (options.list) return bench.list();
    if (!options.profileId.empty()) return bench.profile();
    if (!options.only.empty()) return bench.timeOnly();
    return bench.timeAll();
}
