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
#include "dsp/engine/reverb_block.h"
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

namespace {

constexpr VstInt32 kDerezIndex = indexOf(ParameterId::derez);
constexpr double kBlockSeconds = kBenchBlock / static_cast<double>(kBenchRate);

// runReverbBlock called directly, as the plug-in's processing calls do: the block's controls
// derived from the parameters and the rate, then the loop over the block. The input is copied
// into the contender's buffers exactly as HostedBlock does, so the two compare like with like.
template <typename Sample>
class EngineBlock {
public:
    EngineBlock(const NoiseInput& input, ParameterValues parameters)
        : buffers(input), parameters(parameters), state(std::make_unique<EngineState>())
    {
        state->initialise();
    }

    void process()
    {
        buffers.next();
        runReverbBlock<Sample>(*state, parameters, kBenchRate, buffers.inputs, buffers.outputs, kBenchBlock);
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
    NetworkBlock(const NoiseInput& input, int stepsPerBlock, EnginePath path)
        : input(input), steps(stepsPerBlock), path(path), network(std::make_unique<ReverbNetwork>()),
          controls(deriveBlockControls(kDefaultParameterValues, kBenchRate)), width(widthWeights(controls.widthBlend))
    {
        network->clear(path == EnginePath::avx ? CellLayout::guarded : CellLayout::interleaved);
    }

    void process()
    {
        const std::size_t offset = static_cast<std::size_t>(cursor) * kBenchBlock;
        cursor = (cursor + 1) % input.blocks;
        const double* left = input.doubleL.data() + offset;
        const double* right = input.doubleR.data() + offset;
        const int framesPerStep = std::max(1, kBenchBlock / std::max(steps, 1));
        constexpr int kRun = 32;
        simd::Pair points[kRun];
        double sum = 0.0;
        for (int first = 0; first < steps; first += kRun) {
            const int run = std::min(kRun, steps - first);
            for (int k = 0; k < run; ++k) {
                double accumL = 0.0, accumR = 0.0;
                for (int f = 0; f < framesPerStep; ++f) {
                    const int i = ((first + k) * framesPerStep + f) % kBenchBlock;
                    accumL += left[i] * controls.inputGain * controls.derezIncrement;
                    accumR += right[i] * controls.inputGain * controls.derezIncrement;
                }
                points[k] = simd::pairOf(accumL, accumR);
            }
            if (path == EnginePath::avx) {
                avx::stepNetwork(*network, points, run, controls.feedbackGain, width);
            } else {
                for (int k = 0; k < run; ++k)
                    points[k] = shapeTail(networkStep(*network, points[k], controls.feedbackGain), width);
            }
            for (int k = 0; k < run; ++k) {
                const simd::Pair energy = points[k] * points[k];
                sum += simd::leftLane(energy) + simd::rightLane(energy);
            }
        }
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
    const BlockControls controls = deriveBlockControls(parameters, kBenchRate);
    auto state = std::make_unique<EngineState>();
    state->initialise();
    constexpr int kBlocks = 40;
    double inL = 0.25, inR = -0.25, outL = 0.0, outR = 0.0;
    const double* inputs[] = {&inL, &inR};
    double* outputs[] = {&outL, &outR};
    long steps = 0;
    for (int i = 0; i < kBlocks * kBenchBlock; ++i) {
        runSampleLoop<double>(*state, controls, inputs, outputs, 1);
        if (state->derezPhase == 0.0) ++steps;
    }
    return static_cast<double>(steps) / kBlocks;
}

std::vector<std::string> defaultPeers()
{
    std::vector<std::string> peers;
    const std::filesystem::path folder = "/usr/lib/lxvst";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return peers;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("Dragonfly", 0) == 0 && entry.path().extension() == ".so")
            peers.push_back(entry.path().string());
    }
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

const Contender* findContender(const std::vector<Contender>& contenders, const std::string& id)
{
    for (const Contender& c : contenders)
        if (c.id == id) return &c;
    return nullptr;
}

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

double medianRatio(const std::vector<Contender>& contenders, const std::string& numerator,
                   const std::string& denominator)
{
    return quartilesOf(pairedRatios(contender(contenders, numerator), contender(contenders, denominator))).median;
}

// Each block timed on its own, `passes` times over the same run of blocks; per block position the
// fastest pass counts, so that a preemption by another job on the machine is not taken for a slow
// block, while a block that is slow every time (more network steps, say) still is.
struct BlockSpread {
    double median, worst;
};

template <typename Block>
BlockSpread blockSpread(Block& block, int blocks, int passes)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> fastest(static_cast<std::size_t>(blocks), 1e300);
    for (int pass = 0; pass < passes; ++pass) {
        for (int b = 0; b < blocks; ++b) {
            const auto start = Clock::now();
            block.process();
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            fastest[static_cast<std::size_t>(b)] = std::min(fastest[static_cast<std::size_t>(b)], ns);
        }
    }
    const Quartiles q = quartilesOf(fastest);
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

}  // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    const NoiseInput input(188);  // about 2 s of audio, cycled
    const NoiseInput silence(188, 0.0);
    const ParameterValues defaults = kDefaultParameterValues;

    // Mistvale instances: the defaults through both processing calls, then one setting changed
    // at a time (a parameter, the input, the sample rate or the host's block size), float path.
    struct Variant {
        std::string id, name;
        bool doublePath = false;
        int parameter = -1;
        float value = 0.0f;
        const NoiseInput* signal = nullptr;
        float rate = kBenchRate;
        int block = kBenchBlock;
        const std::string* file = nullptr;  // the plug-in or its SSE2 build
        std::unique_ptr<BenchPlugin> plugin;
    };
    std::vector<Variant> variants;
    auto variant = [&](const std::string& id, const std::string& name) -> Variant& {
        variants.push_back({});
        variants.back().id = id;
        variants.back().name = "Mistvale plug-in, " + name;
        variants.back().signal = &input;
        variants.back().file = &options.plugin;
        return variants.back();
    };
    variant("plugin-float", "float");
    variant("plugin-double", "double").doublePath = true;
    variant("silence-float", "float, silence").signal = &silence;
    {
        Variant& v = variant("silence-double", "double, silence");
        v.signal = &silence;
        v.doublePath = true;
    }
    {
        Variant& v = variant("replace-1", "float, Replace 1");
        v.parameter = 0;
        v.value = 1.0f;
    }
    variant("rate-96k", "float, 96 kHz").rate = 96000.0f;
    variant("block-32", "float, 32-frame blocks").block = 32;
    variant("block-4096", "float, 4096-frame blocks").block = 4096;
    for (const float derez : {0.5f, 0.25f, 0.0f}) {
        char id[32], name[64];
        std::snprintf(id, sizeof id, "derez-%.2f", derez);
        std::snprintf(name, sizeof name, "float, Derez %.2f", derez);
        Variant& v = variant(id, name);
        v.parameter = kDerezIndex;
        v.value = derez;
    }
    // The SSE2 path through its own build of the plug-in, where the two points of its fit over
    // "Derez" and the figures of the defaults come from.
    const bool sse2 = !options.sse2Plugin.empty();
    if (sse2) {
        auto sse2Variant = [&](const std::string& id, const std::string& name) -> Variant& {
            Variant& v = variant("sse2-" + id, "SSE2 path, " + name);
            v.file = &options.sse2Plugin;
            return v;
        };
        sse2Variant("float", "float");
        sse2Variant("double", "double").doublePath = true;
        sse2Variant("silence-float", "float, silence").signal = &silence;
        {
            Variant& v = sse2Variant("silence-double", "double, silence");
            v.signal = &silence;
            v.doublePath = true;
        }
        Variant& v = sse2Variant("derez-0.00", "float, Derez 0.00");
        v.parameter = kDerezIndex;
        v.value = 0.0f;
    }
    // The AVX path through its own build, where the plug-in itself takes the AVX-512 path.
    const bool avxBuild = !options.avxPlugin.empty() && fastestPath() == EnginePath::avx512;
    if (avxBuild) {
        variant("avx-float", "AVX path, float").file = &options.avxPlugin;
        Variant& v = variant("avx-block-32", "AVX path, float, 32-frame blocks");
        v.file = &options.avxPlugin;
        v.block = 32;
    }
    std::string error;
    for (Variant& v : variants) {
        v.plugin = BenchPlugin::open(*v.file, &error, v.rate);
        if (!v.plugin || (v.doublePath && !v.plugin->canDoubleReplacing())) {
            std::fprintf(stderr, "cannot open %s%s: %s\n", v.file->c_str(), v.doublePath ? " with a double path" : "",
                         error.c_str());
            return 1;
        }
        if (v.parameter >= 0) v.plugin->effect().setParameter(v.parameter, v.value);
    }

    // Another build at the defaults and at "Derez" 0, the two points of its own fit.
    std::vector<std::unique_ptr<BenchPlugin>> baselines;
    if (!options.baseline.empty()) {
        for (const float derez : {defaults[ParameterId::derez], 0.0f}) {
            baselines.push_back(BenchPlugin::open(options.baseline, &error));
            if (!baselines.back()) {
                std::fprintf(stderr, "cannot open the baseline %s: %s\n", options.baseline.c_str(), error.c_str());
                return 1;
            }
            baselines.back()->effect().setParameter(kDerezIndex, derez);
        }
    }

    std::vector<std::unique_ptr<BenchPlugin>> peers;
    for (const std::string& path : options.peers) {
        std::unique_ptr<BenchPlugin> peer = BenchPlugin::open(path, &error);
        if (!peer) {
            std::fprintf(stderr, "skipping peer %s: %s\n", path.c_str(), error.c_str());
            continue;
        }
        peers.push_back(std::move(peer));
    }

    // The contenders own their buffers; these vectors keep them alive for the run.
    std::vector<std::unique_ptr<HostedBlock<float>>> floatBlocks;
    std::vector<std::unique_ptr<HostedBlock<double>>> doubleBlocks;
    std::vector<Contender> contenders;
    auto addHosted = [&](const std::string& id, const std::string& name, BenchPlugin& plugin, const NoiseInput& in,
                         bool doublePath, int block) {
        if (doublePath) {
            doubleBlocks.push_back(std::make_unique<HostedBlock<double>>(plugin, in, block));
            HostedBlock<double>* b = doubleBlocks.back().get();
            contenders.push_back(
                {id, name, [b] { b->process(); }, [b] { return b->outputRms(); }, {}, b->framesPerCall()});
        } else {
            floatBlocks.push_back(std::make_unique<HostedBlock<float>>(plugin, in, block));
            HostedBlock<float>* b = floatBlocks.back().get();
            contenders.push_back(
                {id, name, [b] { b->process(); }, [b] { return b->outputRms(); }, {}, b->framesPerCall()});
        }
    };
    for (Variant& v : variants) addHosted(v.id, v.name, *v.plugin, *v.signal, v.doublePath, v.block);
    EngineBlock<float> engineFloat(input, defaults);
    EngineBlock<double> engineDouble(input, defaults);
    contenders.push_back({"engine-float",
                          "Mistvale engine direct, float",
                          [&] { engineFloat.process(); },
                          [&] { return engineFloat.outputRms(); },
                          {}});
    contenders.push_back({"engine-double",
                          "Mistvale engine direct, double",
                          [&] { engineDouble.process(); },
                          [&] { return engineDouble.outputRms(); },
                          {}});
    Vst3Blocks vst3Blocks;
    if (!addVst3Contenders(options.vst3, input, vst3Blocks, contenders, &error)) {
        std::fprintf(stderr, "cannot open the VST3 bundle %s: %s\n", options.vst3.c_str(), error.c_str());
        return 1;
    }
    const double defaultSteps = networkStepsPerBlock(defaults[ParameterId::derez]);
    const bool avxRuns = simd::processorRunsAvx();
    NetworkBlock networkAlone(input, static_cast<int>(std::lround(defaultSteps)), EnginePath::sse2);
    NetworkBlock networkAloneAvx(input, static_cast<int>(std::lround(defaultSteps)), EnginePath::avx);
    {
        char name[64];
        std::snprintf(name, sizeof name, "network alone, SSE2, %ld steps", std::lround(defaultSteps));
        contenders.push_back(
            {"network", name, [&] { networkAlone.process(); }, [&] { return networkAlone.outputRms(); }, {}});
        if (avxRuns) {
            std::snprintf(name, sizeof name, "network alone, AVX, %ld steps", std::lround(defaultSteps));
            contenders.push_back({"network-avx",
                                  name,
                                  [&] { networkAloneAvx.process(); },
                                  [&] { return networkAloneAvx.outputRms(); },
                                  {}});
        }
    }
    // The CLAP build beside the VST 2.4 one, in the same rounds.
    std::unique_ptr<ClapContenders> clap = ClapContenders::open(options.clap, input, &error);
    if (!clap) {
        std::fprintf(stderr, "cannot open the CLAP %s: %s\n", options.clap.c_str(), error.c_str());
        return 1;
    }
    clap->addTo(contenders);
    for (std::size_t p = 0; p < peers.size(); ++p)
        addHosted("peer-" + std::to_string(p + 1), peers[p]->name() + ", float", *peers[p], input, false, kBenchBlock);

    // Dragonfly Plate, the nearest peer, in 32-frame blocks and as 16 instances in turn beside
    // Mistvale's (each instance a 512-frame block of its own, as a host's tracks take them), so
    // that the caches hold 16 states instead of one.
    const std::string platePath = platePeer(options.peers);
    std::unique_ptr<BenchPlugin> plateSmallBlocks;
    if (!platePath.empty() && (plateSmallBlocks = BenchPlugin::open(platePath, &error))) {
        plateSmallBlocks->startProcessing();
        addHosted("plate-block-32", "Dragonfly Plate, float, 32-frame blocks", *plateSmallBlocks, input, false, 32);
    }
    std::vector<std::unique_ptr<InstancesInTurn>> groups;
    auto addGroup = [&](const std::string& id, const std::string& name, const std::string& file) {
        groups.push_back(InstancesInTurn::open(file, input, &error));
        if (!groups.back()) {
            std::fprintf(stderr, "cannot open 16 instances of %s: %s\n", file.c_str(), error.c_str());
            std::exit(1);
        }
        InstancesInTurn* g = groups.back().get();
        contenders.push_back({id,
                              name,
                              [g] { g->process(); },
                              [g] { return g->outputRms(); },
                              {},
                              g->framesPerCall(),
                              InstancesInTurn::kInstances});
    };
    addGroup("instances-16", "Mistvale plug-in, float, 16 instances in turn", options.plugin);
    if (avxBuild) addGroup("avx-instances-16", "AVX path, float, 16 instances in turn", options.avxPlugin);
    if (!platePath.empty()) addGroup("plate-instances-16", "Dragonfly Plate, float, 16 instances in turn", platePath);

    if (!baselines.empty()) {
        addHosted("baseline-float", "baseline build, float", *baselines[0], input, false, kBenchBlock);
        addHosted("baseline-derez-0.00", "baseline build, float, Derez 0.00", *baselines[1], input, false, kBenchBlock);
        // And where a change may move the other figures: the double path, small blocks, 16
        // instances in turn.
        for (const char* id : {"baseline-double", "baseline-block-32"}) {
            baselines.push_back(BenchPlugin::open(options.baseline, &error));
            if (!baselines.back()) {
                std::fprintf(stderr, "cannot open the baseline %s: %s\n", options.baseline.c_str(), error.c_str());
                return 1;
            }
            const bool doublePath = id == std::string("baseline-double");
            addHosted(id, doublePath ? "baseline build, double" : "baseline build, float, 32-frame blocks",
                      *baselines.back(), input, doublePath, doublePath ? kBenchBlock : 32);
        }
        addGroup("baseline-instances-16", "baseline build, float, 16 instances in turn", options.baseline);
    }
    std::unique_ptr<BenchPlugin> baselineSse2;
    if (!options.baselineSse2.empty()) {
        baselineSse2 = BenchPlugin::open(options.baselineSse2, &error);
        if (!baselineSse2) {
            std::fprintf(stderr, "cannot open the baseline %s: %s\n", options.baselineSse2.c_str(), error.c_str());
            return 1;
        }
        baselineSse2->startProcessing();
        addHosted("baseline-sse2-float", "baseline's SSE2 build, float", *baselineSse2, input, false, kBenchBlock);
    }

    for (Variant& v : variants) v.plugin->startProcessing();
    for (auto& baseline : baselines) baseline->startProcessing();
    for (auto& peer : peers) peer->startProcessing();

    if (options.list) {
        for (const Contender& c : contenders) std::printf("%-14s %s\n", c.id.c_str(), c.name.c_str());
        return 0;
    }

    if (!options.profileId.empty()) {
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

    if (!options.only.empty()) {
        std::vector<Contender> chosen;
        for (const std::string& id : options.only) {
            const Contender* c = findContender(contenders, id);
            if (!c) {
                std::fprintf(stderr, "no contender %s (see --list)\n", id.c_str());
                return 2;
            }
            chosen.push_back(*c);
        }
        runInterleaved(chosen, shape);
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

    std::printf("Mistvale benchmarks: %.0f Hz, %d-frame blocks, stereo noise at 0.5, default parameters, unless "
                "named\n",
                static_cast<double>(kBenchRate), kBenchBlock);
    std::printf("%zu contenders interleaved: %d rounds x %.2f s of audio each, after %.2f s of warm-up\n\n",
                contenders.size(), shape.rounds, shape.blocksPerSample * kBlockSeconds,
                shape.warmupBlocks * kBlockSeconds);
    std::fflush(stdout);
    const auto started = std::chrono::steady_clock::now();
    runInterleaved(contenders, shape);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("  %-44s %-14s %-21s %10s %10s\n", "contender", "id", "us/512 frames [q1..q3]", "x realtime",
                "out rms");
    for (const Contender& c : contenders) {
        const Quartiles q = quartilesOf(c.nsPerBlock);
        char spread[64];
        std::snprintf(spread, sizeof spread, "%.2f [%.2f .. %.2f]", q.median / 1e3, q.lower / 1e3, q.upper / 1e3);
        std::printf("  %-44s %-14s %-21s %10.1f %10.3g\n", c.name.c_str(), c.id.c_str(), spread,
                    kBlockSeconds * 1e9 / q.median, c.outputRms());
    }

    const Contender& pluginFloat = contender(contenders, "plugin-float");
    const bool pluginOnAvx = fastestPath() != EnginePath::sse2;
    std::printf("\nThe plug-in runs its %s path on this machine%s.\n",
                fastestPath() == EnginePath::avx512 ? "AVX-512"
                : pluginOnAvx                       ? "AVX"
                                                    : "SSE2",
                sse2 ? "; the SSE2 path contenders are its build mistvale-sse2" : "");
    std::printf("\nRatios: median of the per-round ratios [q1 .. q3], time for the same audio\n");
    std::printf(" peer / Mistvale (above 1: Mistvale is faster)\n");
    for (std::size_t p = 0; p < peers.size(); ++p) {
        const Contender& peer = contender(contenders, "peer-" + std::to_string(p + 1));
        printRatio((peers[p]->name() + " / Mistvale float").c_str(), pairedRatios(peer, pluginFloat));
        if (sse2)
            printRatio((peers[p]->name() + " / Mistvale float, SSE2 path").c_str(),
                       pairedRatios(peer, contender(contenders, "sse2-float")));
        if (avxBuild)
            printRatio((peers[p]->name() + " / Mistvale float, AVX path").c_str(),
                       pairedRatios(peer, contender(contenders, "avx-float")));
    }
    if (peers.empty()) std::printf("  (no peers)\n");
    std::printf(" Mistvale against itself at the defaults (plug-in, float, noise)\n");
    struct Ratio {
        const char* label;
        const char* numerator;
        const char* denominator;
    };
    std::vector<Ratio> ratios = {
        {"double / float", "plugin-double", "plugin-float"},
        {"engine direct: double / float", "engine-double", "engine-float"},
        {"float: engine direct / plug-in", "engine-float", "plugin-float"},
        {"silence / noise, float", "silence-float", "plugin-float"},
        {"silence / noise, double", "silence-double", "plugin-double"},
        {"Replace 1 / Replace 0.5", "replace-1", "plugin-float"},
        {"96 kHz / 48 kHz (3 frames per step against 2)", "rate-96k", "plugin-float"},
        {"32-frame / 512-frame blocks", "block-32", "plugin-float"},
        {"4096-frame / 512-frame blocks", "block-4096", "plugin-float"},
        {"VST3 / VST 2.4 plug-in, float", "vst3-float", "plugin-float"},
        {"VST3 / VST 2.4 plug-in, double", "vst3-double", "plugin-double"},
        {"CLAP / VST 2.4, float", "clap-float", "plugin-float"},
        {"CLAP / VST 2.4, double", "clap-double", "plugin-double"},
    };
    if (avxBuild) {
        ratios.push_back({"AVX-512 path / AVX path, float", "plugin-float", "avx-float"});
        ratios.push_back({"AVX path: 32-frame / 512-frame blocks", "avx-block-32", "avx-float"});
        ratios.push_back({"16 instances in turn, AVX-512 path / AVX path", "instances-16", "avx-instances-16"});
    }
    ratios.push_back({"16 instances in turn / one instance, per block", "instances-16", "plugin-float"});
    if (!platePath.empty()) {
        ratios.push_back({"Dragonfly Plate / Mistvale, 16 instances in turn", "plate-instances-16", "instances-16"});
        ratios.push_back({"Dragonfly Plate / Mistvale, 32-frame blocks", "plate-block-32", "block-32"});
        if (avxBuild) {
            ratios.push_back({"Dragonfly Plate / Mistvale AVX path, 16 instances in turn", "plate-instances-16",
                              "avx-instances-16"});
        }
    }
    if (!baselines.empty()) {
        ratios.push_back({"this build / the baseline, double", "plugin-double", "baseline-double"});
        ratios.push_back({"this build / the baseline, 32-frame blocks", "block-32", "baseline-block-32"});
        ratios.push_back({"this build / the baseline, 16 instances in turn", "instances-16", "baseline-instances-16"});
    }
    if (sse2 && baselineSse2)
        ratios.push_back({"SSE2 path / the baseline's SSE2 build, float", "sse2-float", "baseline-sse2-float"});
    if (sse2) {
        ratios.push_back({"SSE2 path / plug-in, float", "sse2-float", "plugin-float"});
        ratios.push_back({"SSE2 path: double / float", "sse2-double", "sse2-float"});
        ratios.push_back({"SSE2 path: silence / noise, float", "sse2-silence-float", "sse2-float"});
        ratios.push_back({"SSE2 path: silence / noise, double", "sse2-silence-double", "sse2-double"});
    }
    for (const auto& r : ratios)
        printRatio(r.label, pairedRatios(contender(contenders, r.numerator), contender(contenders, r.denominator)));
    std::printf(" Derez against Derez 1.00 = %.1f network steps per block\n", defaultSteps);
    double zeroDerezSteps = 0.0;
    for (const float derez : {0.5f, 0.25f, 0.0f}) {
        char id[32], label[96];
        std::snprintf(id, sizeof id, "derez-%.2f", derez);
        const double steps = networkStepsPerBlock(derez);
        if (derez == 0.0f) zeroDerezSteps = steps;
        std::snprintf(label, sizeof label, "Derez %.2f (%.2f steps per block) / Derez 1.00", derez, steps);
        printRatio(label, pairedRatios(contender(contenders, id), pluginFloat));
    }
    std::printf(" the network's share\n");
    printRatio("network alone, SSE2 / engine direct float",
               pairedRatios(contender(contenders, "network"), contender(contenders, "engine-float")));
    if (avxRuns)
        printRatio("network alone, AVX / SSE2",
                   pairedRatios(contender(contenders, "network-avx"), contender(contenders, "network")));

    // Per frame and per step, on each path.
    const DerezFit fit = fitOverDerez(pluginFloat, contender(contenders, "derez-0.00"), defaultSteps, zeroDerezSteps);
    DerezFit sse2Fit;
    if (sse2)
        sse2Fit = fitOverDerez(contender(contenders, "sse2-float"), contender(contenders, "sse2-derez-0.00"),
                               defaultSteps, zeroDerezSteps);
    auto perStep = [&](const char* id) {
        std::vector<double> ns;
        for (const double block : contender(contenders, id).nsPerBlock) ns.push_back(block / defaultSteps);
        return quartilesOf(ns).median;
    };
    const double stepShare = 1.0 - quartilesOf(pairedRatios(contender(contenders, "derez-0.00"), pluginFloat)).median;
    const double nsPerFrame = quartilesOf(fit.perFrame).median, nsPerStep = quartilesOf(fit.perStep).median;
    const double networkNsPerStep = perStep("network"), networkAvxNsPerStep = avxRuns ? perStep("network-avx") : 0.0;
    std::printf("\nFit over Derez (median of per-round fits): the plug-in, %.1f ns per frame without the network,\n"
                "%.1f ns per network step with its tail shaping (%.0f%% of a default block)",
                nsPerFrame, nsPerStep, 100.0 * stepShare);
    if (sse2)
        std::printf("; the SSE2 path, %.1f ns per frame, %.1f ns per step", quartilesOf(sse2Fit.perFrame).median,
                    quartilesOf(sse2Fit.perStep).median);
    std::printf(".\nThe network alone, with its tail shaping: %.1f ns per step on SSE2", networkNsPerStep);
    if (avxRuns) std::printf(", %.1f on AVX", networkAvxNsPerStep);
    std::printf(".\n");

    // Each path against the baseline, each figure taken round by round.
    struct AgainstBaseline {
        std::vector<double> block, frame, step;
    };
    AgainstBaseline baselineRatios, sse2BaselineRatios;
    DerezFit baselineFit;
    if (!baselines.empty()) {
        const Contender& baseline = contender(contenders, "baseline-float");
        baselineFit =
            fitOverDerez(baseline, contender(contenders, "baseline-derez-0.00"), defaultSteps, zeroDerezSteps);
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
        baselineRatios = against(pluginFloat, fit);
        printRatio("time per block, float", baselineRatios.block);
        printRatio("per-frame work (fit over Derez)", baselineRatios.frame);
        printRatio("network step with tail shaping (fit over Derez)", baselineRatios.step);
        if (sse2) {
            sse2BaselineRatios = against(contender(contenders, "sse2-float"), sse2Fit);
            printRatio("SSE2 path: time per block, float", sse2BaselineRatios.block);
            printRatio("SSE2 path: per-frame work (fit over Derez)", sse2BaselineRatios.frame);
            printRatio("SSE2 path: network step with tail shaping (fit over Derez)", sse2BaselineRatios.step);
        }
    }

    // Worst block against the median, each block timed alone (see blockSpread), on each path.
    auto variantPlugin = [&](const std::string& id) -> BenchPlugin& {
        for (Variant& v : variants)
            if (v.id == id) return *v.plugin;
        std::abort();
    };
    auto spreadOf = [&](const std::string& floatId, const std::string& doubleId) {
        HostedBlock<float> spreadFloat(variantPlugin(floatId), input);
        HostedBlock<double> spreadDouble(variantPlugin(doubleId), input);
        const BlockSpread f = blockSpread(spreadFloat, 1000, 5), d = blockSpread(spreadDouble, 1000, 5);
        std::printf("  %s: float median %.2f us, worst %.2f us (%.2f x); double median %.2f us, worst %.2f us "
                    "(%.2f x)\n",
                    floatId.c_str(), f.median / 1e3, f.worst / 1e3, f.worst / f.median, d.median / 1e3, d.worst / 1e3,
                    d.worst / d.median);
        return std::pair<double, double>{f.worst / f.median, d.worst / d.median};
    };
    std::printf("\nSingle blocks (1000 blocks, fastest of 5 passes each):\n");
    const auto worst = spreadOf("plugin-float", "plugin-double");
    const auto sse2Worst = sse2 ? spreadOf("sse2-float", "sse2-double") : std::pair<double, double>{};
    std::printf("Instance state: %zu bytes (EngineState), allocated once with the instance\n", sizeof(EngineState));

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
    std::printf("\nTimed run: %.1f s\n", elapsed);

    if (!options.summary.empty()) {
        // Binary, so that Windows writes LF line ends too: run.sh reads the fields with awk.
        FILE* out = std::fopen(options.summary.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", options.summary.c_str());
            return 1;
        }
        auto put = [&](const char* key, double value) { std::fprintf(out, "%s %.6g\n", key, value); };
        put("float_us_per_block", quartilesOf(pluginFloat.nsPerBlock).median / 1e3);
        put("double_us_per_block", quartilesOf(contender(contenders, "plugin-double").nsPerBlock).median / 1e3);
        for (std::size_t p = 0; p < peers.size(); ++p) {
            std::string key = peers[p]->name();
            for (char& ch : key)
                if (ch == ' ') ch = '_';
            std::fprintf(out, "peer:%s %.6g\n", key.c_str(),
                         medianRatio(contenders, "peer-" + std::to_string(p + 1), "plugin-float"));
            if (sse2)
                std::fprintf(out, "peer_sse2:%s %.6g\n", key.c_str(),
                             medianRatio(contenders, "peer-" + std::to_string(p + 1), "sse2-float"));
            if (avxBuild)
                std::fprintf(out, "peer_avx:%s %.6g\n", key.c_str(),
                             medianRatio(contenders, "peer-" + std::to_string(p + 1), "avx-float"));
        }
        for (const auto& r : ratios) {
            std::fprintf(out, "ratio:%s/%s %.6g\n", r.numerator, r.denominator,
                         medianRatio(contenders, r.numerator, r.denominator));
        }
        put("plugin_on_avx", pluginOnAvx ? 1.0 : 0.0);
        put("plugin_on_avx512", fastestPath() == EnginePath::avx512 ? 1.0 : 0.0);
        put("ns_per_frame", nsPerFrame);
        put("ns_per_step", nsPerStep);
        put("network_ns_per_step", networkNsPerStep);
        if (avxRuns) put("network_avx_ns_per_step", networkAvxNsPerStep);
        put("worst_over_median_float", worst.first);
        put("worst_over_median_double", worst.second);
        put("state_bytes", static_cast<double>(sizeof(EngineState)));
        if (sse2) {
            put("sse2_float_us_per_block", quartilesOf(contender(contenders, "sse2-float").nsPerBlock).median / 1e3);
            put("sse2_ns_per_frame", quartilesOf(sse2Fit.perFrame).median);
            put("sse2_ns_per_step", quartilesOf(sse2Fit.perStep).median);
            put("sse2_worst_over_median_float", sse2Worst.first);
            put("sse2_worst_over_median_double", sse2Worst.second);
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
    }
    return 0;
}
