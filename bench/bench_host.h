// Hosting for the benchmarks: any VST 2.4 file, Mistvale or a peer, loaded through our host
// library and driven as a host does (effOpen, sample rate, block size, resume), with a host
// callback that also records what each plug-in asked of the host.
#pragma once

#include "bench/interleaved_timer.h"
#include "host/hosted_effect.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mistvale::bench {

using namespace formats::vst2;
using namespace host;

constexpr float kBenchRate = 48000.0f;
constexpr VstInt32 kBenchBlock = kStandardFrames;  // the host block is the unit times are reported in

// The standard answers (2400 for the version, the rate and the block size) given also while the
// entry point runs, before the host has tied the record to its instance; 0 for everything else.
// Each call is counted per plug-in and opcode.
VstIntPtr VSTCALLBACK benchHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                        float opt);

// What one plug-in asked of the host: opcode -> number of calls, during set-up and processing.
struct CallbackLog {
    std::map<VstInt32, std::uint64_t> setup;
    std::map<VstInt32, std::uint64_t> processing;
};

// Stereo noise (level 0.5 by default, 0 for digital silence; fixed seed) in both sample types, the
// same values in each, `blocks` x kBenchBlock frames that the contenders cycle through.
struct NoiseInput {
    explicit NoiseInput(int blocks, double level = 0.5);
    int blocks;
    std::vector<float> floatL, floatR;
    std::vector<double> doubleL, doubleR;
};

// A contender's own input and output block and its place in the recorded noise: next() copies the
// next block of the noise in, as a host copies its input before each processing call, so that
// every contender pays the same copy.
template <typename Sample>
class BenchBuffers {
public:
    explicit BenchBuffers(const NoiseInput& input);
    BenchBuffers(const BenchBuffers&) = delete;
    BenchBuffers& operator=(const BenchBuffers&) = delete;

    void next();
    double outputRms() const;

    Sample* inputs[2];
    Sample* outputs[2];

private:
    const NoiseInput& input;
    int cursor = 0;
    std::vector<Sample> inL, inR, outL, outR;
};

class BenchPlugin {
public:
    // Null, with the reason in `error`, if the file does not load or declines to open. Tries the
    // entry point VSTPluginMain, then main.
    static std::unique_ptr<BenchPlugin> open(const std::string& path, std::string* error, float rate = kBenchRate);
    ~BenchPlugin();

    HostedEffect& effect() { return *hosted; }
    const std::string& name() const { return displayName; }
    const char* entryName() const { return entry; }
    const CallbackLog& callbacks() const;
    bool canDoubleReplacing() const;

    // From here on, callbacks count as processing.
    void startProcessing();

private:
    BenchPlugin() = default;
    std::unique_ptr<PluginLibrary> library;
    std::unique_ptr<HostedEffect> hosted;
    std::string displayName;
    const char* entry = nullptr;
    int slot = -1;
};

// One plug-in instance's work as a contender: its own channel buffers (as many as the plug-in
// declares, at least two each way), noise into the first two inputs (the first only, for a mono
// input). Each call processes framesPerCall() frames, kBenchBlock or one host block if longer, in
// host blocks of `blockFrames`, through either processing call.
template <typename Sample>
class HostedBlock {
public:
    HostedBlock(BenchPlugin& plugin, const NoiseInput& input, int blockFrames = kBenchBlock);
    void process();
    double outputRms() const;
    int framesPerCall() const { return callFrames; }

private:
    void loadInput(std::size_t frames);
    BenchPlugin& plugin;
    const NoiseInput& input;
    int blockFrames;
    int callFrames;
    std::size_t cursor = 0;
    std::vector<std::vector<Sample>> inputs, outputs;
    std::vector<Sample*> inputPointers, outputPointers;
    std::vector<Sample*> in, out;  // walking through the call's host blocks
};

std::string opcodeName(VstInt32 opcode);

}  // namespace mistvale::bench
