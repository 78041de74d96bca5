/*
 * Serves a VST3 host with one object that is component, audio processor and edit controller at
 * once, so all its faces work on the same effect. The host gives the sample rate and block size to
 * setupProcessing while the object is inactive, then activates it and calls process for each
 * block. process wraps the host's parameter queues, chooses float or double and leaves the audio
 * to processBuses, which has effect render it. State and parameter calls read and write that same
 * effect, with processorIndexOf turning parameter IDs into its indices.
 */
#include "formats/vst3/mistvale_component.h"

#include "formats/common/parameter_text.h"
#include "formats/common/state_chunk.h"
#include "formats/vst3/class_identity.h"
#include "formats/vst3/narrow_to_float.h"
#include "formats/vst3/parameter_ids.h"
#include "formats/vst3/queued_parameter_changes.h"
#include "formats/vst3/utf16_text.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace vst3 {
namespace {

// The value display of the VST 2.4 plug-in: eight characters at most.
constexpr std::size_t kDisplayLimit = 8;
constexpr const char* kBypassOnText = "On";
constexpr const char* kBypassOffText = "Off";

// The bus methods share this test, so a second bus or an event bus is refused alike by them.
bool isStereoMain(MediaType type, BusDirection dir, int32 index)
{
    return type == kAudio && (dir == kInput || dir == kOutput) && index == 0;
}

// A stream may move fewer bytes than asked: go on until all have moved, the stream moves none,
// or it fails.
bool readExactly(IBStream& stream, unsigned char* bytes, int32 count)
{
    for (int32 done = 0; done < count;) {
        int32 moved = 0;
        // moved is checked before it is added: zero would loop for ever, and more than the
        // remainder would carry done past the buffer. With count 20, a read of 12 leaves 8 to ask
        // for at bytes + 12.
        if (stream.read(bytes + done, count - done, &moved) != kResultOk || moved <= 0 || moved > count - done)
            return false;
        done += moved;
    }
    return true;
}

// Unlike a failed read, a failed write may leave the first part of the bytes in the stream.
bool writeExactly(IBStream& stream, unsigned char* bytes, int32 count)
{
    for (int32 done = 0; done < count;) {
        int32 moved = 0;
        if (stream.write(bytes + done, count - done, &moved) != kResultOk || moved <= 0 || moved > count - done)
            return false;
        done += moved;
    }
    return true;
}

// The two channels of a stereo bus in the call's sample type, or null.
template <typename Sample>
Sample* const* stereoChannels(const AudioBusBuffers* bus, int32 count)
{
    // Only the first bus is looked at, and it needs exactly two channels because processBuses
    // indexes channels 0 and 1 unchecked.
    if (count < 1 || !bus || bus->numChannels != 2) return nullptr;
    if constexpr (std::is_same_v<Sample, float>)
        return bus->channelBuffers32;
    else
        return bus->channelBuffers64;
}

// Stops at the first sample that is not zero; -0.0 counts as zero, NaN does not, and no frames at
// all gives true.
template <typename Sample>
bool allZero(const Sample* samples, int32 frames)
{
    for (int32 i = 0; i < frames; ++i)
        if (samples[i] != 0) return false;
    return true;
}

}  // namespace

// The processor's construction throws nothing (it stores values and seeds the noise); should it
// ever, no exception reaches the host: there is no instance.
MistvaleComponent* MistvaleComponent::create() noexcept
{
    try {
        // nothrow turns a failed allocation into null without an exception; the catch is for what
        // the constructor itself may throw.
        return new (std::nothrow) MistvaleComponent;
    } catch (...) {
        return nullptr;
    }
}

// Reference counting and the faces.

tresult MistvaleComponent::queryInterface(const char* interfaceId, void** obj) noexcept
{
    if (!obj) return kInvalidArgument;
    void* face = nullptr;
    // Each face has its own address within the object, so the cast has to come before the pointer
    // becomes void*. FUnknown and IPluginBase are bases of more than one face; answering both
    // through IComponent avoids an ambiguous cast and gives a host that compares FUnknown pointers
    // the same one each time.
    if (sameTuid(interfaceId, FUnknown::iid) || sameTuid(interfaceId, IPluginBase::iid) ||
        sameTuid(interfaceId, IComponent::iid))
        face = static_cast<IComponent*>(this);
    else if (sameTuid(interfaceId, IAudioProcessor::iid))
        face = static_cast<IAudioProcessor*>(this);
    else if (sameTuid(interfaceId, IEditController::iid))
        face = static_cast<IEditController*>(this);
    else if (sameTuid(interfaceId, IProcessContextRequirements::iid))
        face = static_cast<IProcessContextRequirements*>(this);
    *obj = face;
    // The caller's pointer is already null here, so a refusal leaves no stale value. Only a
    // granted face adds a reference, which the caller must release.
    if (!face) return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 MistvaleComponent::addRef() noexcept
{
    return references.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 MistvaleComponent::release() noexcept
{
    // fetch_sub returns the count before the step, so 1 gives left 0. acq_rel makes other threads'
    // last uses of the object visible before the delete, and left is a local, so returning it
    // touches no freed memory.
    const uint32 left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

tresult MistvaleComponent::initialize(FUnknown*) noexcept
{
    return kResultOk;
}

tresult MistvaleComponent::terminate() noexcept
{
    return kResultOk;
}

// The component: one stereo bus each way, no other media.

// The controller is this object itself: there is no class of its own to name.
tresult MistvaleComponent::getControllerClassId(char*) noexcept
{
    return kNotImplemented;
}

tresult MistvaleComponent::setIoMode(IoMode mode) noexcept
{
    return mode == kSimple || mode == kAdvanced || mode == kOfflineProcessing ? kResultOk : kInvalidArgument;
}

int32 MistvaleComponent::getBusCount(MediaType type, BusDirection dir) noexcept
{
    return isStereoMain(type, dir, 0) ? 1 : 0;
}

tresult MistvaleComponent::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) noexcept
{
    if (!bus || !isStereoMain(type, dir, index)) return kInvalidArgument;
    bus->mediaType = kAudio;
    bus->direction = dir;
    bus->channelCount = 2;
    copyToUtf16(bus->name, std::size(bus->name), dir == kInput ? "Input" : "Output");
    bus->busType = kMain;
    bus->flags = BusInfo::kDefaultActive;
    return kResultOk;
}

tresult MistvaleComponent::getRoutingInfo(RoutingInfo*, RoutingInfo*) noexcept
{
    return kNotImplemented;
}

tresult MistvaleComponent::activateBus(MediaType type, BusDirection dir, int32 index, TBool) noexcept
{
    // The request is only checked; on or off is not recorded.
    return isStereoMain(type, dir, index) ? kResultOk : kInvalidArgument;
}

// The VST 2.4 plug-in's suspend and resume: the tail is kept either way.
tresult MistvaleComponent::setActive(TBool state) noexcept
{
    active = state != 0;
    return kResultOk;
}

// The component state: the state chunk, read exactly, restored with its clamping.

tresult MistvaleComponent::loadComponentState(IBStream* state) noexcept
{
    if (!state) return kInvalidArgument;
    unsigned char chunk[kStateChunkSize];
    // The whole chunk is read into a local buffer before a parameter is touched, so a stream that
    // ends early leaves the effect as it was.
    if (!readExactly(*state, chunk, static_cast<int32>(kStateChunkSize))) return kResultFalse;
    const ParameterValues restored = decodeStateChunk(chunk);
    for (int i = 0; i < kParameterCount; ++i) effect.setParameter(i, restored[static_cast<std::size_t>(i)]);
    return kResultOk;
}

tresult MistvaleComponent::saveComponentState(IBStream* state) noexcept
{
    if (!state) return kInvalidArgument;
    StateChunk chunk = encodeStateChunk(effect.values());
    return writeExactly(*state, chunk.data(), static_cast<int32>(chunk.size())) ? kResultOk : kResultFalse;
}

// The audio processor.

tresult MistvaleComponent::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                              int32 numOuts) noexcept
{
    // The counts and pointers are tested before the first elements are read.
    const bool stereo = numIns == 1 && numOuts == 1 && inputs && outputs && inputs[0] == kArrangementStereo &&
                        outputs[0] == kArrangementStereo;
    return stereo ? kResultTrue : kResultFalse;
}

tresult MistvaleComponent::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) noexcept
{
    if (!arr || !isStereoMain(kAudio, dir, index)) return kInvalidArgument;
    *arr = kArrangementStereo;
    return kResultOk;
}

tresult MistvaleComponent::canProcessSampleSize(int32 symbolicSampleSize) noexcept
{
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 MistvaleComponent::getLatencySamples() noexcept
{
    return 0;
}

// Only while inactive, as the interface orders: the scratch memory must not move under a running
// process call.
tresult MistvaleComponent::setupProcessing(ProcessSetup* setup) noexcept
{
    if (!setup || setup->maxSamplesPerBlock <= 0 || canProcessSampleSize(setup->symbolicSampleSize) != kResultTrue)
        return kInvalidArgument;
    if (active) return kResultFalse;
    return effect.prepare(narrowToFloat(setup->sampleRate), setup->maxSamplesPerBlock) ? kResultOk : kOutOfMemory;
}

tresult MistvaleComponent::setProcessing(TBool) noexcept
{
    return kResultOk;
}

template <typename Sample>
tresult MistvaleComponent::processBuses(ProcessData& data, ParameterChanges& changes) noexcept
{
    Sample* const* inputs = stereoChannels<Sample>(data.inputs, data.numInputs);
    Sample* const* outputs = stereoChannels<Sample>(data.outputs, data.numOutputs);
    if (!inputs || !outputs || !effect.process<Sample>(inputs, outputs, data.numSamples, &changes)) {
        // A refused call still passes the changes on, with no channels and no frames, so parameter
        // moves sent with a malformed block are not dropped.
        effect.process<Sample>(nullptr, nullptr, 0, &changes);
        return kInvalidArgument;
    }
    // One bit per channel, bit 0 left and bit 1 right: a silent left beside a sounding right gives
    // 1, both silent give 3. The rendered output is scanned, not the input, since a tail can sound
    // over silent input.
    const uint64 silentLeft = allZero(outputs[0], data.numSamples) ? 1 : 0;
    const uint64 silentRight = allZero(outputs[1], data.numSamples) ? 2 : 0;
    data.outputs[0].silenceFlags = silentLeft | silentRight;
    return kResultOk;
}

tresult MistvaleComponent::process(ProcessData* data) noexcept
{
    if (!data) return kInvalidArgument;
    QueuedParameterChanges changes(data->inputParameterChanges);
    // Cleared before the early returns, so no old silence mark survives a call that renders
    // nothing; processBuses sets it after a rendered block.
    if (data->numOutputs > 0 && data->outputs) data->outputs[0].silenceFlags = 0;
    // A host may send parameter changes without audio: 0 frames passes them on and succeeds, even
    // on an unprepared effect. A negative count is an invalid argument, and a positive one on an
    // unprepared effect gives kNotInitialized, with the changes passed on in both cases.
    if (data->numSamples <= 0 || !effect.prepared()) {
        effect.process<float>(nullptr, nullptr, 0, &changes);
        if (data->numSamples < 0) return kInvalidArgument;
        return data->numSamples == 0 ? kResultOk : kNotInitialized;
    }
    switch (data->symbolicSampleSize) {
    case kSample32: return processBuses<float>(*data, changes);
    case kSample64: return processBuses<double>(*data, changes);
    default: effect.process<float>(nullptr, nullptr, 0, &changes); return kInvalidArgument;
    }
}

uint32 MistvaleComponent::getTailSamples() noexcept
{
    const std::uint64_t frames = effect.tailFrames();
    // The count has 64 bits and the answer 32: a tail too long to express is reported as infinite,
    // where the cast alone would wrap.
    return frames >= kInfiniteTail ? kInfiniteTail : static_cast<uint32>(frames);
}

uint32 MistvaleComponent::getProcessContextRequirements() noexcept
{
    return 0;
}

// The edit controller: the five parameters of the table as the VST 2.4 plug-in shows them, then
// the bypass. The values are the processor's own.

tresult MistvaleComponent::setComponentState(IBStream* state) noexcept
{
    return loadComponentState(state);
}

int32 MistvaleComponent::getParameterCount() noexcept
{
    return kListedParameterCount;
}

tresult MistvaleComponent::getParameterInfo(int32 paramIndex, ParameterInfo* info) noexcept
{
    if (!info || paramIndex < 0 || paramIndex >= kListedParameterCount) return kInvalidArgument;
    // The bypass is listed right after the table, at index kParameterCount, so kParameters must
    // not be indexed with it. A table parameter's ID is its index; the bypass has an ID of its
    // own.
    const bool bypass = paramIndex == kParameterCount;
    const char* name = bypass ? "Bypass" : kParameters[paramIndex].name;
    info->id = bypass ? kBypassParamId : static_cast<ParamID>(paramIndex);
    copyToUtf16(info->title, std::size(info->title), name);
    copyToUtf16(info->shortTitle, std::size(info->shortTitle), name);
    copyToUtf16(info->units, std::size(info->units), "");  // the VST 2.4 labels are empty
    // One step makes the bypass a two-state switch; 0 marks a continuous parameter.
    info->stepCount = bypass ? 1 : 0;
    info->defaultNormalizedValue = bypass ? 0.0 : kParameters[paramIndex].defaultValue;
    info->unitId = kRootUnitId;
    info->flags = ParameterInfo::kCanAutomate | (bypass ? ParameterInfo::kIsBypass : 0);
    return kResultOk;
}

tresult MistvaleComponent::getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) noexcept
{
    const int index = processorIndexOf(id);
    if (!string || index < 0) return kInvalidArgument;
    char text[kDisplayLimit + 1];
    if (index == kBypassIndex)
        copyToUtf16(string, std::size(String128{}), valueNormalized >= 0.5 ? kBypassOnText : kBypassOffText);
    else {
        // Narrowed first, so the text shows the value as the float that would be stored.
        formatParameterValue(narrowToFloat(valueNormalized), text, kDisplayLimit);
        copyToUtf16(string, std::size(String128{}), text);
    }
    return kResultOk;
}

tresult MistvaleComponent::getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) noexcept
{
    const int index = processorIndexOf(id);
    char text[std::size(String128{})];
    if (!string || !valueNormalized || index < 0 || !copyFromUtf16(string, std::size(text), text))
        return kInvalidArgument;
    if (index == kBypassIndex) {
        // The match is exact and case-sensitive: "On" gives 1, while "on" returns kResultFalse and
        // leaves the output unwritten.
        const bool on = std::strcmp(text, kBypassOnText) == 0;
        if (!on && std::strcmp(text, kBypassOffText) != 0) return kResultFalse;
        *valueNormalized = on ? 1.0 : 0.0;
        return kResultOk;
    }
    float value = 0.0f;
    if (!parseParameterValue(text, value)) return kResultFalse;
    *valueNormalized = value;
    return kResultOk;
}

// Every range is [0, 1]: plain values are the normalized ones; the bypass is off or on.
ParamValue MistvaleComponent::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept
{
    // Same threshold as the text display: 0.5 is on, 0.49 is off. An unknown ID falls through with
    // its value unchanged.
    if (processorIndexOf(id) == kBypassIndex) return valueNormalized >= 0.5 ? 1.0 : 0.0;
    return valueNormalized;
}

ParamValue MistvaleComponent::plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept
{
    if (processorIndexOf(id) == kBypassIndex) return plainValue >= 0.5 ? 1.0 : 0.0;
    return plainValue;
}

ParamValue MistvaleComponent::getParamNormalized(ParamID id) noexcept
{
    const int index = processorIndexOf(id);
    if (index == kBypassIndex) return effect.bypass() ? 1.0 : 0.0;
    // The return type has no room for an error, so an unknown ID reads 0.
    return index >= 0 ? effect.parameter(index) : 0.0;
}

// Stored as the VST 2.4 setParameter stores a value: as a float, unclamped.
tresult MistvaleComponent::setParamNormalized(ParamID id, ParamValue value) noexcept
{
    const int index = processorIndexOf(id);
    if (index < 0) return kInvalidArgument;
    effect.apply(ParameterChange{0, index, value});
    return kResultOk;
}

// Nothing is ever reported to the host: no latency or parameter changes of the plug-in's own.
tresult MistvaleComponent::setComponentHandler(IComponentHandler*) noexcept
{
    return kResultOk;
}

void* MistvaleComponent::createView(FIDString) noexcept
{
    // Null tells the host that the plug-in has no editor of its own.
    return nullptr;
}

}  // namespace vst3
