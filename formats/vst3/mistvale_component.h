// Mistvale as a VST3 plug-in: one object that is the component, the audio processor and the edit
// controller, over the EffectProcessor shared by the formats that automate at sample offsets and
// have a host bypass. What a host sees comes from the parameter table, the factory presets and
// the product's names; the component state is the state chunk every format saves, then the bypass
// and the program chosen last (state_records.h), so presets move between formats. No method
// throws (nothing they call does), none allocates but create(), and process() takes no lock: the
// processor's parameters are atomics that the controller may write from another thread.
#pragma once

#include "formats/common/effect_processor.h"
#include "formats/vst3/vst3_interfaces.h"

#include <atomic>

namespace mistvale::formats {

namespace vst3 {

// IComponent and IEditController both name a setState and a getState, and a class deriving from
// both would serve the two with one override. So each side's pair lives in a small base of its
// own: here the component's, forwarding to differently named functions.
class ComponentStateForwarding : public IComponent {
public:
    tresult VST3_CALL setState(IBStream* state) noexcept final { return loadComponentState(state); }
    tresult VST3_CALL getState(IBStream* state) noexcept final { return saveComponentState(state); }

protected:
    ~ComponentStateForwarding() = default;
    virtual tresult loadComponentState(IBStream* state) noexcept = 0;
    virtual tresult saveComponentState(IBStream* state) noexcept = 0;
};

// The controller's own state is empty: the component state alone carries the settings, so a host
// that stores both (Ardour does) restores the same values whichever it applies last.
class StatelessEditController : public IEditController {
public:
    tresult VST3_CALL setState(IBStream* state) noexcept final { return state ? kResultOk : kInvalidArgument; }
    tresult VST3_CALL getState(IBStream* state) noexcept final { return state ? kResultOk : kInvalidArgument; }

protected:
    ~StatelessEditController() = default;
};

class MistvaleComponent final : public ComponentStateForwarding,
                                public StatelessEditController,
                                public IAudioProcessor,
                                public IProcessContextRequirements,
                                public IUnitInfo {
public:
    // A new instance holding one reference, or null if there is no memory for it.
    static MistvaleComponent* create() noexcept;

    // One count for all faces; FUnknown is always the IComponent face.
    tresult VST3_CALL queryInterface(const char* interfaceId, void** obj) noexcept override;
    uint32 VST3_CALL addRef() noexcept override;
    uint32 VST3_CALL release() noexcept override;

    // IPluginBase, for the component and the controller alike: nothing of the host is kept, so
    // both may come any number of times.
    tresult VST3_CALL initialize(FUnknown* context) noexcept override;
    tresult VST3_CALL terminate() noexcept override;

    // IComponent
    tresult VST3_CALL getControllerClassId(char* classId) noexcept override;
    tresult VST3_CALL setIoMode(IoMode mode) noexcept override;
    int32 VST3_CALL getBusCount(MediaType type, BusDirection dir) noexcept override;
    tresult VST3_CALL getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) noexcept override;
    tresult VST3_CALL getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) noexcept override;
    tresult VST3_CALL activateBus(MediaType type, BusDirection dir, int32 index, TBool state) noexcept override;
    tresult VST3_CALL setActive(TBool state) noexcept override;

    // IAudioProcessor
    tresult VST3_CALL setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                         int32 numOuts) noexcept override;
    tresult VST3_CALL getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) noexcept override;
    tresult VST3_CALL canProcessSampleSize(int32 symbolicSampleSize) noexcept override;
    uint32 VST3_CALL getLatencySamples() noexcept override;
    tresult VST3_CALL setupProcessing(ProcessSetup* setup) noexcept override;
    tresult VST3_CALL setProcessing(TBool state) noexcept override;
    tresult VST3_CALL process(ProcessData* data) noexcept override;
    uint32 VST3_CALL getTailSamples() noexcept override;

    // IProcessContextRequirements: nothing of the transport or the tempo is needed.
    uint32 VST3_CALL getProcessContextRequirements() noexcept override;

    // IEditController
    tresult VST3_CALL setComponentState(IBStream* state) noexcept override;
    int32 VST3_CALL getParameterCount() noexcept override;
    tresult VST3_CALL getParameterInfo(int32 paramIndex, ParameterInfo* info) noexcept override;
    tresult VST3_CALL getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) noexcept override;
    tresult VST3_CALL getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) noexcept override;
    ParamValue VST3_CALL normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept override;
    ParamValue VST3_CALL plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept override;
    ParamValue VST3_CALL getParamNormalized(ParamID id) noexcept override;
    tresult VST3_CALL setParamNormalized(ParamID id, ParamValue value) noexcept override;
    tresult VST3_CALL setComponentHandler(IComponentHandler* handler) noexcept override;
    void* VST3_CALL createView(FIDString name) noexcept override;

    // IUnitInfo: the root unit alone, holding the list of the factory presets.
    int32 VST3_CALL getUnitCount() noexcept override;
    tresult VST3_CALL getUnitInfo(int32 unitIndex, UnitInfo* info) noexcept override;
    int32 VST3_CALL getProgramListCount() noexcept override;
    tresult VST3_CALL getProgramListInfo(int32 listIndex, ProgramListInfo* info) noexcept override;
    tresult VST3_CALL getProgramName(ProgramListID listId, int32 programIndex, TChar* name) noexcept override;
    tresult VST3_CALL getProgramInfo(ProgramListID listId, int32 programIndex, const char8* attributeId,
                                     TChar* attributeValue) noexcept override;
    tresult VST3_CALL hasProgramPitchNames(ProgramListID listId, int32 programIndex) noexcept override;
    tresult VST3_CALL getProgramPitchName(ProgramListID listId, int32 programIndex, std::int16_t midiPitch,
                                          TChar* name) noexcept override;
    UnitID VST3_CALL getSelectedUnit() noexcept override;
    tresult VST3_CALL selectUnit(UnitID unitId) noexcept override;
    tresult VST3_CALL getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                   UnitID* unitId) noexcept override;
    tresult VST3_CALL setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) noexcept override;

private:
    MistvaleComponent() = default;
    ~MistvaleComponent();

    tresult loadComponentState(IBStream* state) noexcept override;
    tresult saveComponentState(IBStream* state) noexcept override;
    template <typename Sample>
    tresult processBuses(ProcessData& data, ParameterChanges& changes) noexcept;
    // The five values of factory program `index` (0 to kProgramCount - 1), and it as the one
    // chosen last.
    void loadProgram(int index) noexcept;
    void releaseHandler() noexcept;

    std::atomic<uint32> references{1};
    bool active = false;                   // between setActive(true) and setActive(false)
    IComponentHandler* handler = nullptr;  // the host's, held from setComponentHandler to terminate
    std::atomic<int> program{0};           // the factory program chosen last
    EffectProcessor effect;
};

}  // namespace vst3

}  // namespace mistvale::formats
