/*
 * Opens VST 2.4 plug-ins for timing, feeds them recorded noise and counts what they ask of the
 * host. BenchPlugin::open reserves a record in a shared deque, directs callbacks to it through
 * slotOpening while the plug-in starts, then stores the slot in the effect itself; startProcessing
 * later moves the counting from set-up to processing. HostedBlock and BenchBuffers each read the
 * same NoiseInput at a cursor of their own, so it must outlive them. Plug-ins must be opened one
 * at a time, since slotOpening is a single unsynchronised variable.
 */
#include "bench/bench_host.h"
#include "tests/support/seeded_random.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <type_traits>

namespace mistvale::bench {

using namespace tests;

namespace {

struct SlotRecord {
    CallbackLog log;
    bool processing = false;
};

// A deque keeps the records where they are while more plug-ins are opened.
std::deque<SlotRecord>& slots()
{
    static std::deque<SlotRecord> records;
    return records;
}

int slotOpening = -1;  // the plug-in whose entry point or effOpen is running

// The host's reserved field of the record holds slot + 1 once the instance is open.
int slotOf(const AEffect* effect)
{
    // Slot 0 is stored as 1, so a zero field means the record is not tied yet and slotOpening
    // decides.
    if (effect && effect->resvd1 > 0) return static_cast<int>(effect->resvd1 - 1);
    return slotOpening;
}

}  // namespace

// Counts before it answers, so a request answered with 0 is logged too. With no slot in the record
// or in slotOpening, the call is answered but not counted.
VstIntPtr VSTCALLBACK benchHostCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    const int slot = slotOf(effect);
    if (slot >= 0) {
        SlotRecord& record = slots()[static_cast<std::size_t>(slot)];
        ++(record.processing ? record.log.processing : record.log.setup)[opcode];
    }
    switch (opcode) {
    case audioMasterVersion: return kVstVersion;
    case audioMasterGetSampleRate: return static_cast<VstIntPtr>(kBenchRate);
    case audioMasterGetBlockSize: return kBenchBlock;
    default: return 0;
    }
}

std::string opcodeName(VstInt32 opcode)
{
    switch (opcode) {
    case audioMasterAutomate: return "automate";
    case audioMasterVersion: return "version";
    case audioMasterCurrentId: return "currentId";
    case audioMasterIdle: return "idle";
    case audioMasterWantMidi: return "wantMidi";
    case audioMasterGetTime: return "getTime";
    case audioMasterProcessEvents: return "processEvents";
    case audioMasterIOChanged: return "ioChanged";
    case audioMasterSizeWindow: return "sizeWindow";
    case audioMasterGetSampleRate: return "getSampleRate";
    case audioMasterGetBlockSize: return "getBlockSize";
    case audioMasterGetInputLatency: return "getInputLatency";
    case audioMasterGetOutputLatency: return "getOutputLatency";
    case audioMasterGetCurrentProcessLevel: return "getCurrentProcessLevel";
    case audioMasterGetAutomationState: return "getAutomationState";
    case audioMasterGetVendorString: return "getVendorString";
    case audioMasterGetProductString: return "getProductString";
    case audioMasterGetVendorVersion: return "getVendorVersion";
    case audioMasterCanDo: return "canDo";
    case audioMasterGetLanguage: return "getLanguage";
    case audioMasterGetDirectory: return "getDirectory";
    case audioMasterUpdateDisplay: return "updateDisplay";
    case audioMasterBeginEdit: return "beginEdit";
    case audioMasterEndEdit: return "endEdit";
    default: return "opcode " + std::to_string(opcode);
    }
}

NoiseInput::NoiseInput(int blockCount, double level) : blocks(blockCount)
{
    const auto frames = static_cast<std::size_t>(blockCount) * kBenchBlock;
    floatL.resize(frames);
    floatR.resize(frames);
    doubleL.resize(frames);
    doubleR.resize(frames);
    SeededRandom random(12345u);
    auto next = [&] { return level * random.uniform(); };
    for (std::size_t i = 0; i < frames; ++i) {
        floatL[i] = static_cast<float>(next());
        floatR[i] = static_cast<float>(next());
        // Taken from the rounded float: widening it is exact, so both precisions process equal
        // values.
        doubleL[i] = floatL[i];
        doubleR[i] = floatR[i];
    }
}

std::unique_ptr<BenchPlugin> BenchPlugin::open(const std::string& path, std::string* error, float rate)
{
    std::unique_ptr<BenchPlugin> plugin(new BenchPlugin());
    plugin->library = PluginLibrary::load(path, error);
    if (!plugin->library) return nullptr;
    plugin->entry = plugin->library->entryName();
    if (!plugin->entry) {
        if (error) *error = "exports neither VSTPluginMain nor main";
        return nullptr;
    }
    // Reserved before the entry point runs, since that may already call the host. If create fails,
    // the record stays in the deque and later plug-ins take the next index.
    slots().emplace_back();
    plugin->slot = static_cast<int>(slots().size() - 1);
    slotOpening = plugin->slot;
    plugin->hosted = HostedEffect::create(*plugin->library, plugin->entry, benchHostCallback);
    if (!plugin->hosted) {
        slotOpening = -1;
        if (error) *error = "the entry point returned no VST 2.4 effect";
        return nullptr;
    }
    // From here the effect names its own slot, so its calls still reach the right log once
    // slotOpening is cleared.
    plugin->hosted->record().resvd1 = plugin->slot + 1;
    plugin->hosted->setSampleRate(rate);
    plugin->hosted->setBlockSize(kBenchBlock);
    plugin->hosted->resume();
    slotOpening = -1;
    plugin->displayName = plugin->hosted->effectName();
    if (plugin->displayName.empty()) plugin->displayName = path;
    return plugin;
}

BenchPlugin::~BenchPlugin()
{
    hosted.reset();  // suspend and close while the library is still loaded
}

const CallbackLog& BenchPlugin::callbacks() const
{
    return slots()[static_cast<std::size_t>(slot)].log;
}

// Needs both the flag and a non-null function pointer, so the flag alone does not lead to a call
// through null.
bool BenchPlugin::canDoubleReplacing() const
{
    return (hosted->record().flags & effFlagsCanDoubleReplacing) != 0 && hosted->record().processDoubleReplacing;
}

// Nothing sets this back, so call it after the parameters are set and before the first block, or
// the two logs mix.
void BenchPlugin::startProcessing()
{
    slots()[static_cast<std::size_t>(slot)].processing = true;
}

// A call covers at least 512 frames: blockFrames 32 gives 16 host blocks, 4096 gives one.
// blockFrames must be positive and, below 512, divide 512, because process() advances in whole
// blocks through buffers of callFrames.
template <typename Sample>
HostedBlock<Sample>::HostedBlock(BenchPlugin& plugin, const NoiseInput& input, int blockFrames)
    : plugin(plugin), input(input), blockFrames(blockFrames), callFrames(std::max(blockFrames, kBenchBlock))
{
    const AEffect& record = plugin.effect().record();
    const auto frames = static_cast<std::size_t>(callFrames);
    // At least two channels, as loadInput and outputRms index channels 0 and 1, even where the
    // plug-in declares one.
    inputs.assign(static_cast<std::size_t>(std::max(record.numInputs, 2)), std::vector<Sample>(frames));
    outputs.assign(static_cast<std::size_t>(std::max(record.numOutputs, 2)), std::vector<Sample>(frames));
    // Taken once the channel vectors have their final size; resizing one later would leave its
    // pointer dangling.
    for (auto& channel : inputs) inputPointers.push_back(channel.data());
    for (auto& channel : outputs) outputPointers.push_back(channel.data());
    in = inputPointers;
    out = outputPointers;
}

template <typename Sample>
void HostedBlock<Sample>::loadInput(std::size_t frames)
{
    // Copied in runs up to the end of the recorded noise, as a host copies its buffers: a
    // modulo per sample would add a few cycles a frame to every contender alike.
    const std::size_t total = static_cast<std::size_t>(input.blocks) * kBenchBlock;
    const bool stereo = plugin.effect().record().numInputs >= 2;
    const Sample* left;
    const Sample* right;
    if constexpr (std::is_same_v<Sample, float>)
        left = input.floatL.data(), right = input.floatR.data();
    else
        left = input.doubleL.data(), right = input.doubleR.data();
    for (std::size_t done = 0; done < frames;) {
        // A run stops at the end of the request or of the noise. With 188 blocks and 4096-frame
        // calls, the 24th call starts at frame 94208, copies 2048 frames, wraps to 0 and copies
        // 2048 more. The noise needs at least one block, or the modulo below divides by zero.
        const std::size_t run = std::min(frames - done, total - cursor);
        std::copy_n(left + cursor, run, inputs[0].data() + done);
        if (stereo) std::copy_n(right + cursor, run, inputs[1].data() + done);
        done += run;
        cursor = (cursor + run) % total;
    }
}

template <typename Sample>
void HostedBlock<Sample>::process()
{
    loadInput(static_cast<std::size_t>(callFrames));  // a host copies its input into the plug-in's buffers too
    // The previous call left these pointers at the end of the buffers, so each call starts them
    // over.
    std::copy(inputPointers.begin(), inputPointers.end(), in.begin());
    std::copy(outputPointers.begin(), outputPointers.end(), out.begin());
    for (int done = 0; done < callFrames; done += blockFrames) {
        if constexpr (std::is_same_v<Sample, float>)
            plugin.effect().processReplacing(in.data(), out.data(), blockFrames);
        else
            plugin.effect().processDoubleReplacing(in.data(), out.data(), blockFrames);
        for (auto& p : in) p += blockFrames;
        for (auto& p : out) p += blockFrames;
    }
}

template <typename Sample>
double HostedBlock<Sample>::outputRms() const
{
    // The mean is over two channels: 512 frames at a constant 0.5 in both sum to 256, and 256 /
    // 1024 has the root 0.5.
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (const Sample v : outputs[static_cast<std::size_t>(c)]) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / (2.0 * callFrames));
}

// The template bodies are in this file, so other files can link against these two sample types
// alone.
template class HostedBlock<float>;
template class HostedBlock<double>;

// The public pointers lead into this object's own vectors, so those must keep their size from here
// on.
template <typename Sample>
BenchBuffers<Sample>::BenchBuffers(const NoiseInput& input)
    : inputs{}, outputs{}, input(input), inL(kBenchBlock), inR(kBenchBlock), outL(kBenchBlock), outR(kBenchBlock)
{
    inputs[0] = inL.data();
    inputs[1] = inR.data();
    outputs[0] = outL.data();
    outputs[1] = outR.data();
}

template <typename Sample>
void BenchBuffers<Sample>::next()
{
    // This cursor counts blocks, not frames: at 3 the copy starts at frame 1536. The noise is a
    // whole number of blocks, so no copy runs across its end.
    const std::size_t offset = static_cast<std::size_t>(cursor) * kBenchBlock;
    cursor = (cursor + 1) % input.blocks;
    if constexpr (std::is_same_v<Sample, float>) {
        std::copy_n(input.floatL.data() + offset, kBenchBlock, inL.begin());
        std::copy_n(input.floatR.data() + offset, kBenchBlock, inR.begin());
    } else {
        std::copy_n(input.doubleL.data() + offset, kBenchBlock, inL.begin());
        std::copy_n(input.doubleR.data() + offset, kBenchBlock, inR.begin());
    }
}

template <typename Sample>
double BenchBuffers<Sample>::outputRms() const
{
    double sum = 0.0;
    for (std::size_t i = 0; i < outL.size(); ++i)
        sum += static_cast<double>(outL[i]) * outL[i] + static_cast<double>(outR[i]) * outR[i];
    return std::sqrt(sum / (2.0 * static_cast<double>(outL.size())));
}

template class BenchBuffers<float>;
template class BenchBuffers<double>;

}  // namespace mistvale::bench
