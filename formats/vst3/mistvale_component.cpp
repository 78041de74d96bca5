#include "formats/vst3/mistvale_component.h"

#include "formats/common/parameter_text.h"
#include "formats/common/state_chunk.h"
#include "formats/common/state_records.h"
#include "formats/common/typed_value.h"
#include "formats/vst3/class_identity.h"
#include "formats/vst3/narrow_to_float.h"
#include "formats/vst3/parameter_ids.h"
#include "formats/vst3/program_list.h"
#include "formats/vst3/queued_parameter_changes.h"
#include "formats/vst3/utf16_text.h"
#include "product/identity.h"

#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace vst3 {
namespace {

// The value display of the VST 2.4 plug-in: eight characters at most.
constexpr std::size_t kDisplayLimit = 8;
constexpr const char* kBypassOnText = "On";
constexpr const char* kBypassOffText = "Off";
constexpr const char* kProgramTitle = "Program";
constexpr std::size_t kStateSize = kStateChunkSize + 2 * kStateRecordSize;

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
        if (stream.read(bytes + done, count - done, &moved) != kResultOk || moved <= 0 || moved > count - done)
            return false;
        done += moved;
    }
    return true;
}

// Up to `count` bytes, until the stream ends or fails: how many were read.
int32 readUpTo(IBStream& stream, unsigned char* bytes, int32 count)
{
    int32 done = 0;
    while (done < count) {
        int32 moved = 0;
        if (stream.read(bytes + done, count - done, &moved) != kResultOk || moved <= 0 || moved > count - done) break;
        done += moved;
    }
    return done;
}

// The record of `tag` that follows in the stream, if the next bytes are one; otherwise the stream
// goes back to where it stood (what follows belongs to someone else) and the answer is false.
bool readRecord(IBStream& stream, StateRecordTag tag, std::uint32_t wordLimit, std::uint32_t& word)
{
    unsigned char record[kStateRecordSize];
    const int32 read = readUpTo(stream, record, static_cast<int32>(kStateRecordSize));
    if (read == static_cast<int32>(kStateRecordSize) && decodeStateRecord(record, tag, wordLimit, word)) return true;
    if (read > 0) stream.seek(-read, kIBSeekCur, nullptr);
    return false;
}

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
    if (count < 1 || !bus || bus->numChannels != 2) return nullptr;
    if constexpr (std::is_same_v<Sample, float>)
        return bus->channelBuffers32;
    else
        return bus->channelBuffers64;
}

template <typename Sample>
bool allZero(const Sample* samples, int32 frames)
{
    for (int32 i = 0; i < frames; ++i)
        if (samples[i] != 0) return false;
    return true;
}

// The rate as the engine takes it, the VST 2.4 effSetSampleRate's float: one that is no positive
// finite float (NaN, infinite, zero, negative, beyond the float range, or so small that it rounds
// to zero) is no rate to run at.
bool usableRate(double rate)
{
    const float asFloat = narrowToFloat(rate);
    return asFloat > 0.0f && std::isfinite(asFloat);
}

// The bounded copy of a name into a host's String128.
void copyName(TChar* out, const char* name)
{
    copyToUtf16(out, std::size(String128{}), name);
}

// The values a program change left, in the host's output changes at `offset`, so that the host's
// controls follow; a host that offers no list, or whose list takes no more, is told nothing.
void reportProgramValues(IParameterChanges* out, const FactoryPreset& preset, int32 offset)
{
    if (!out) return;
    for (int i = 0; i < kParameterCount; ++i) {
        const ParamID id = static_cast<ParamID>(i);
        int32 index = 0;
        IParamValueQueue* queue = out->addParameterData(&id, &index);
        if (queue) queue->addPoint(offset, preset.values[static_cast<std::size_t>(i)], &index);
    }
}

}  // namespace

// The processor's construction throws nothing (it stores values and seeds the noise); should it
// ever, no exception reaches the host: there is no instance.
MistvaleComponent* MistvaleComponent::create() noexcept
{
    try {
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
    if (sameTuid(interfaceId, FUnknown::iid) || sameTuid(interfaceId, IPluginBase::iid) ||
        sameTuid(interfaceId, IComponent::iid))
        face = static_cast<IComponent*>(this);
    else if (sameTuid(interfaceId, IAudioProcessor::iid))
        face = static_cast<IAudioProcessor*>(this);
    else if (sameTuid(interfaceId, IEditController::iid))
        face = static_cast<IEditController*>(this);
    else if (sameTuid(interfaceId, IProcessContextRequirements::iid))
        face = static_cast<IProcessContextRequirements*>(this);
    else if (sameTuid(interfaceId, IUnitInfo::iid))
        face = static_cast<IUnitInfo*>(this);
    *obj = face;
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
    const uint32 left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

MistvaleComponent::~MistvaleComponent()
{
    releaseHandler();
}

tresult MistvaleComponent::initialize(FUnknown*) noexcept
{
    return kResultOk;
}

// The host's handler is let go of here; the rest is kept until release.
tresult MistvaleComponent::terminate() noexcept
{
    releaseHandler();
    return kResultOk;
}

void MistvaleComponent::releaseHandler() noexcept
{
    if (handler) handler->release();
    handler = nullptr;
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
    return isStereoMain(type, dir, index) ? kResultOk : kInvalidArgument;
}

// The VST 2.4 plug-in's suspend and resume: the tail is kept either way.
tresult MistvaleComponent::setActive(TBool state) noexcept
{
    active = state != 0;
    return kResultOk;
}

// The component state: the state chunk, read exactly and restored with its clamping, then the
// bypass and the program chosen last. A stream without them (a state saved by 1.0.0, a VST 2.4
// chunk) or with someone else's bytes after the chunk leaves the bypass off and the first
// program chosen, and the stream just after what was ours. Restoring the program never loads
// its values: the chunk holds the values as they were saved.

tresult MistvaleComponent::loadComponentState(IBStream* state) noexcept
{
    if (!state) return kInvalidArgument;
    unsigned char chunk[kStateChunkSize];
    if (!readExactly(*state, chunk, static_cast<int32>(kStateChunkSize))) return kResultFalse;
    const ParameterValues restored = decodeStateChunk(chunk);
    std::uint32_t bypass = 0, chosen = 0;
    if (readRecord(*state, StateRecordTag::bypass, 2, bypass))
        readRecord(*state, StateRecordTag::program, static_cast<std::uint32_t>(kProgramCount), chosen);
    for (int i = 0; i < kParameterCount; ++i) effect.setParameter(i, restored[static_cast<std::size_t>(i)]);
    effect.setBypass(bypass == 1);
    program.store(static_cast<int>(chosen), std::memory_order_relaxed);
    return kResultOk;
}

tresult MistvaleComponent::saveComponentState(IBStream* state) noexcept
{
    if (!state) return kInvalidArgument;
    unsigned char bytes[kStateSize];
    const StateChunk chunk = encodeStateChunk(effect.values());
    const StateRecord bypass = encodeStateRecord(StateRecordTag::bypass, effect.bypass() ? 1 : 0);
    const StateRecord chosen =
        encodeStateRecord(StateRecordTag::program, static_cast<std::uint32_t>(program.load(std::memory_order_relaxed)));
    std::memcpy(bytes, chunk.data(), chunk.size());
    std::memcpy(bytes + kStateChunkSize, bypass.data(), bypass.size());
    std::memcpy(bytes + kStateChunkSize + kStateRecordSize, chosen.data(), chosen.size());
    return writeExactly(*state, bytes, static_cast<int32>(kStateSize)) ? kResultOk : kResultFalse;
}

// The audio processor.

tresult MistvaleComponent::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                              int32 numOuts) noexcept
{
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
    if (!setup || setup->maxSamplesPerBlock <= 0 || canProcessSampleSize(setup->symbolicSampleSize) != kResultTrue ||
        !usableRate(setup->sampleRate))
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
        effect.process<Sample>(nullptr, nullptr, 0, &changes);
        return kInvalidArgument;
    }
    const uint64 silentLeft = allZero(outputs[0], data.numSamples) ? 1 : 0;
    const uint64 silentRight = allZero(outputs[1], data.numSamples) ? 2 : 0;
    data.outputs[0].silenceFlags = silentLeft | silentRight;
    return kResultOk;
}

tresult MistvaleComponent::process(ProcessData* data) noexcept
{
    if (!data) return kInvalidArgument;
    QueuedParameterChanges changes(data->inputParameterChanges, program);
    if (data->numOutputs > 0 && data->outputs) data->outputs[0].silenceFlags = 0;
    tresult result = kResultOk;
    if (data->numSamples <= 0 || !effect.prepared()) {
        effect.process<float>(nullptr, nullptr, 0, &changes);
        result = data->numSamples < 0 ? kInvalidArgument : data->numSamples == 0 ? kResultOk : kNotInitialized;
    } else if (data->symbolicSampleSize == kSample32) {
        result = processBuses<float>(*data, changes);
    } else if (data->symbolicSampleSize == kSample64) {
        result = processBuses<double>(*data, changes);
    } else {
        effect.process<float>(nullptr, nullptr, 0, &changes);
        result = kInvalidArgument;
    }
    if (const FactoryPreset* loaded = changes.loadedProgram()) {
        const int32 last = data->numSamples > 0 ? data->numSamples - 1 : 0;
        const int32 offset = changes.loadedProgramOffset();
        reportProgramValues(data->outputParameterChanges, *loaded, offset < 0 ? 0 : offset > last ? last : offset);
    }
    return result;
}

uint32 MistvaleComponent::getTailSamples() noexcept
{
    const std::uint64_t frames = effect.tailFrames();
    return frames >= kInfiniteTail ? kInfiniteTail : static_cast<uint32>(frames);
}

uint32 MistvaleComponent::getProcessContextRequirements() noexcept
{
    return 0;
}

// The edit controller: the five parameters of the table as the VST 2.4 plug-in shows them, then
// the bypass and the program change. The values are the processor's own.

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
    if (paramIndex == kProgramIndex) {
        // A list of the programs, which hosts show as a menu of their names (and may automate,
        // as the interface's own helper lets them).
        info->id = kProgramParamId;
        copyName(info->title, kProgramTitle);
        copyName(info->shortTitle, kProgramTitle);
        copyName(info->units, "");
        info->stepCount = kProgramCount - 1;
        info->defaultNormalizedValue = 0.0;
        info->unitId = kPresetUnitId;
        info->flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange;
        return kResultOk;
    }
    const bool bypass = paramIndex == kParameterCount;
    const char* name = bypass ? "Bypass" : kParameters[paramIndex].name;
    info->id = bypass ? kBypassParamId : static_cast<ParamID>(paramIndex);
    copyToUtf16(info->title, std::size(info->title), name);
    copyToUtf16(info->shortTitle, std::size(info->shortTitle), name);
    copyToUtf16(info->units, std::size(info->units), "");  // the VST 2.4 labels are empty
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
    else if (index == kProgramIndex)
        copyName(string, factoryProgram(programOfNormalized(valueNormalized))->name);
    else {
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
        const bool on = std::strcmp(text, kBypassOnText) == 0;
        if (!on && std::strcmp(text, kBypassOffText) != 0) return kResultFalse;
        *valueNormalized = on ? 1.0 : 0.0;
        return kResultOk;
    }
    if (index == kProgramIndex) {
        const int chosen = factoryProgramIndex(text);
        if (chosen < 0) return kResultFalse;
        *valueNormalized = normalizedOfProgram(chosen);
        return kResultOk;
    }
    float value = 0.0f;
    if (!parseTypedValue(index, text, value)) return kResultFalse;
    *valueNormalized = value;
    return kResultOk;
}

// Every range is [0, 1]: plain values are the normalized ones; the bypass is off or on; the
// program change's plain value is the program's number.
ParamValue MistvaleComponent::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept
{
    const int index = processorIndexOf(id);
    if (index == kBypassIndex) return valueNormalized >= 0.5 ? 1.0 : 0.0;
    if (index == kProgramIndex) return programOfNormalized(valueNormalized);
    return valueNormalized;
}

ParamValue MistvaleComponent::plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept
{
    const int index = processorIndexOf(id);
    if (index == kBypassIndex) return plainValue >= 0.5 ? 1.0 : 0.0;
    if (index == kProgramIndex) {
        if (!(plainValue > 0.0)) return 0.0;
        return plainValue >= kProgramCount - 1 ? 1.0 : normalizedOfProgram(static_cast<int>(std::round(plainValue)));
    }
    return plainValue;
}

ParamValue MistvaleComponent::getParamNormalized(ParamID id) noexcept
{
    const int index = processorIndexOf(id);
    if (index == kBypassIndex) return effect.bypass() ? 1.0 : 0.0;
    if (index == kProgramIndex) return normalizedOfProgram(program.load(std::memory_order_relaxed));
    return index >= 0 ? effect.parameter(index) : 0.0;
}

// Stored as the VST 2.4 setParameter stores a value: as a float, unclamped. A program change
// loads its preset's values at once; the host reads them all again.
tresult MistvaleComponent::setParamNormalized(ParamID id, ParamValue value) noexcept
{
    const int index = processorIndexOf(id);
    if (index < 0) return kInvalidArgument;
    if (index == kProgramIndex) {
        loadProgram(programOfNormalized(value));
        if (handler) handler->restartComponent(kParamValuesChanged);
        return kResultOk;
    }
    effect.apply(ParameterChange{0, index, value});
    return kResultOk;
}

void MistvaleComponent::loadProgram(int index) noexcept
{
    const FactoryPreset& preset = *factoryProgram(index);
    for (int i = 0; i < kParameterCount; ++i) effect.setParameter(i, preset.values[static_cast<std::size_t>(i)]);
    program.store(index, std::memory_order_relaxed);
}

// Held to tell the host when a program change has set the other values.
tresult MistvaleComponent::setComponentHandler(IComponentHandler* newHandler) noexcept
{
    if (newHandler == handler) return kResultOk;
    if (newHandler) newHandler->addRef();
    releaseHandler();
    handler = newHandler;
    return kResultOk;
}

void* MistvaleComponent::createView(FIDString) noexcept
{
    return nullptr;
}

// The units: the root alone, named after the plug-in, holding the one list of the factory presets.

int32 MistvaleComponent::getUnitCount() noexcept
{
    return 1;
}

tresult MistvaleComponent::getUnitInfo(int32 unitIndex, UnitInfo* info) noexcept
{
    if (!info || unitIndex != 0) return kInvalidArgument;
    info->id = kPresetUnitId;
    info->parentUnitId = kNoParentUnitId;
    copyName(info->name, kEffectName);
    info->programListId = kPresetListId;
    return kResultOk;
}

int32 MistvaleComponent::getProgramListCount() noexcept
{
    return 1;
}

tresult MistvaleComponent::getProgramListInfo(int32 listIndex, ProgramListInfo* info) noexcept
{
    if (!info || listIndex != 0) return kInvalidArgument;
    info->id = kPresetListId;
    copyName(info->name, kPresetListName);
    info->programCount = kProgramCount;
    return kResultOk;
}

tresult MistvaleComponent::getProgramName(ProgramListID listId, int32 programIndex, TChar* name) noexcept
{
    const FactoryPreset* preset = factoryProgram(programIndex);
    if (!name || listId != kPresetListId || !preset) return kInvalidArgument;
    copyName(name, preset->name);
    return kResultOk;
}

// The programs carry no attributes and no pitch names; programs load through the program change.

tresult MistvaleComponent::getProgramInfo(ProgramListID, int32, const char8*, TChar*) noexcept
{
    return kNotImplemented;
}

tresult MistvaleComponent::hasProgramPitchNames(ProgramListID, int32) noexcept
{
    return kResultFalse;
}

tresult MistvaleComponent::getProgramPitchName(ProgramListID, int32, std::int16_t, TChar*) noexcept
{
    return kNotImplemented;
}

UnitID MistvaleComponent::getSelectedUnit() noexcept
{
    return kPresetUnitId;
}

tresult MistvaleComponent::selectUnit(UnitID unitId) noexcept
{
    return unitId == kPresetUnitId ? kResultOk : kInvalidArgument;
}

tresult MistvaleComponent::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID*) noexcept
{
    return kNotImplemented;
}

tresult MistvaleComponent::setUnitProgramData(int32, int32, IBStream*) noexcept
{
    return kNotImplemented;
}

}  // namespace vst3
