#include "formats/vst3/mistvale_component.h"

#include "formats/common/host_parameters.h"
#include "formats/common/host_rate.h"
#include "formats/common/saved_state.h"
#include "formats/vst3/class_identity.h"
#include "formats/vst3/program_list.h"
#include "formats/vst3/queued_parameter_changes.h"
#include "formats/vst3/utf16_text.h"
#include "product/identity.h"

#include <limits>
#include <new>
#include <type_traits>

namespace mistvale::formats {

namespace vst3 {
namespace {

// The bus methods share this test, so a second bus or an event bus is refused alike by them.
bool isStereoMain(MediaType type, BusDirection dir, int32 index)
{
    return type == kAudio && (dir == kInput || dir == kOutput) && index == 0;
}

// A count of bytes as a stream call takes it.
int32 byteCount(std::size_t count)
{
    constexpr auto kMost = static_cast<std::size_t>(std::numeric_limits<int32>::max());
    return static_cast<int32>(count < kMost ? count : kMost);
}

// A host's stream as the saved state reads and writes it; a record that is not ours goes back, as
// another party's data may follow it.
class StreamInput final : public StateInput {
public:
    explicit StreamInput(IBStream& stream) : stream(stream) {}
    std::int64_t read(unsigned char* bytes, std::size_t count) override
    {
        int32 moved = 0;
        return stream.read(bytes, byteCount(count), &moved) == kResultOk ? moved : -1;
    }
    void giveBack(std::size_t count) override { stream.seek(-static_cast<int64>(count), kIBSeekCur, nullptr); }

private:
    IBStream& stream;
};

class StreamOutput final : public StateOutput {
public:
    explicit StreamOutput(IBStream& stream) : stream(stream) {}
    std::int64_t write(const unsigned char* bytes, std::size_t count) override
    {
        int32 moved = 0;
        return stream.write(const_cast<unsigned char*>(bytes), byteCount(count), &moved) == kResultOk ? moved : -1;
    }

private:
    IBStream& stream;
};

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
    // fetch_sub returns the count before the step, so 1 gives left 0. acq_rel makes other threads'
    // last uses of the object visible before the delete, and left is a local, so returning it
    // touches no freed memory.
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
    // The request is only checked; on or off is not recorded.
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
    StreamInput input(*state);
    SavedState saved;
    if (!readSavedState(input, StateRecords::bypassAndProgram, kProgramCount, saved)) return kResultFalse;
    effect.restore(saved);
    program.store(static_cast<int>(saved.program), std::memory_order_relaxed);
    return kResultOk;
}

tresult MistvaleComponent::saveComponentState(IBStream* state) noexcept
{
    if (!state) return kInvalidArgument;
    SavedState saved = effect.saved();
    saved.program = static_cast<std::uint32_t>(program.load(std::memory_order_relaxed));
    StreamOutput output(*state);
    return writeSavedState(output, saved, StateRecords::bypassAndProgram) ? kResultOk : kResultFalse;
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
    float rate = 0.0f;
    if (!setup || setup->maxSamplesPerBlock <= 0 || canProcessSampleSize(setup->symbolicSampleSize) != kResultTrue ||
        !hostSampleRate(setup->sampleRate, rate))
        return kInvalidArgument;
    if (active) return kResultFalse;
    return effect.prepare(rate, setup->maxSamplesPerBlock) ? kResultOk : kOutOfMemory;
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
    const std::uint64_t frames = effect.core().tailFrames();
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
    return kHostParameterCount;
}

// The list hosts show as a menu of the programs' names may be automated too, as the interface's
// own helper lets it be.
tresult MistvaleComponent::getParameterInfo(int32 paramIndex, ParameterInfo* info) noexcept
{
    if (!info || paramIndex < 0 || paramIndex >= kHostParameterCount) return kInvalidArgument;
    const HostParameter& row = kHostParameters[static_cast<std::size_t>(paramIndex)];
    info->id = row.id;
    copyName(info->title, row.name);
    copyName(info->shortTitle, row.name);
    copyName(info->units, "");  // the VST 2.4 labels are empty
    info->stepCount = row.steps;
    info->defaultNormalizedValue = plainParamToNormalized(row.id, row.defaultValue);
    info->unitId = row.control == HostControl::program ? kPresetUnitId : kRootUnitId;
    info->flags = ParameterInfo::kCanAutomate;
    if (row.control == HostControl::bypass) info->flags |= ParameterInfo::kIsBypass;
    if (row.control == HostControl::program) info->flags |= ParameterInfo::kIsList | ParameterInfo::kIsProgramChange;
    return kResultOk;
}

tresult MistvaleComponent::getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) noexcept
{
    const int row = hostParameterRow(id);
    char text[std::size(String128{})];
    if (!string || !writeHostParameterText(row, normalizedParamToPlain(id, valueNormalized), text, sizeof text))
        return kInvalidArgument;
    copyName(string, text);
    return kResultOk;
}

tresult MistvaleComponent::getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) noexcept
{
    const int row = hostParameterRow(id);
    char text[std::size(String128{})];
    if (!string || !valueNormalized || row < 0 || !copyFromUtf16(string, std::size(text), text))
        return kInvalidArgument;
    double plain = 0.0;
    if (!readHostParameterText(row, text, plain)) return kResultFalse;
    *valueNormalized = plainParamToNormalized(id, plain);
    return kResultOk;
}

// Every range is [0, 1]: plain values are the normalized ones; the bypass is off or on; the
// program change's plain value is the program's number.
ParamValue MistvaleComponent::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept
{
    const int row = hostParameterRow(id);
    if (row == kBypassIndex) return valueNormalized >= 0.5 ? 1.0 : 0.0;
    if (row == kProgramIndex) return programOfNormalized(valueNormalized);
    return valueNormalized;
}

ParamValue MistvaleComponent::plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept
{
    const int row = hostParameterRow(id);
    if (row == kBypassIndex) return plainValue >= 0.5 ? 1.0 : 0.0;
    if (row == kProgramIndex) return normalizedOfProgram(programOfPlainValue(plainValue));
    return plainValue;
}

ParamValue MistvaleComponent::getParamNormalized(ParamID id) noexcept
{
    const int row = hostParameterRow(id);
    if (row == kProgramIndex) return normalizedOfProgram(program.load(std::memory_order_relaxed));
    return effect.value(row);
}

// Stored as the VST 2.4 setParameter stores a value: as a float, unclamped. A program change
// loads its preset's values at once; the host reads them all again.
tresult MistvaleComponent::setParamNormalized(ParamID id, ParamValue value) noexcept
{
    const int row = hostParameterRow(id);
    if (row < 0) return kInvalidArgument;
    if (row == kProgramIndex) {
        loadProgram(programOfNormalized(value));
        if (handler) handler->restartComponent(kParamValuesChanged);
        return kResultOk;
    }
    effect.apply(ParameterChange{0, row, value});
    return kResultOk;
}

void MistvaleComponent::loadProgram(int index) noexcept
{
    effect.core().setValues(factoryProgram(index)->values);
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
    // Null tells the host that the plug-in has no editor of its own.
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

}  // namespace mistvale::formats
