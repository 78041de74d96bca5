// The VST3 binary interface, part 3: the interfaces. Each is a class of pure virtual methods in
// vtable order, derived singly from FUnknown, with no destructor slot and no overloads (both
// compilers then lay the slots out in declaration order). A reference parameter of the interface
// is a pointer here: the same bits, and a pointer can be checked. Each carries its IID.
#pragma once

#include "formats/vst3/vst3_structs.h"
#include "formats/vst3/vst3_types.h"

namespace mistvale::formats {

namespace vst3 {

// Its three methods fill the first three vtable slots of every interface below, so a pointer to
// any of them can be queried and counted as an FUnknown. The ID is that of COM's IUnknown.
class FUnknown {
public:
    static constexpr Tuid iid = makeTuid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    // interfaceId points at 16 raw bytes, not at text. A face handed out through obj carries a
    // reference that the caller must release.
    virtual tresult VST3_CALL queryInterface(const char* interfaceId, void** obj) = 0;
    virtual uint32 VST3_CALL addRef() = 0;   // the new count
    virtual uint32 VST3_CALL release() = 0;  // the new count; at 0 the object is gone
protected:
    // Protected here and in the interfaces below, so deleting through an interface pointer does
    // not compile: an object's life ends through release() alone.
    ~FUnknown() = default;
};

// Base of both IComponent and IEditController. An object that is both holds two of these, and one
// override of each method serves the two, so initialize and terminate can reach it once through
// either face.
class IPluginBase : public FUnknown {
public:
    static constexpr Tuid iid = makeTuid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    virtual tresult VST3_CALL initialize(FUnknown* context) = 0;
    virtual tresult VST3_CALL terminate() = 0;

protected:
    ~IPluginBase() = default;
};

// The first interface a host gets from the module, through GetFactoryProc. Class indexes run from
// 0 to countClasses() - 1, while createInstance takes the class ID that the class info reported.
class IPluginFactory : public FUnknown {
public:
    static constexpr Tuid iid = makeTuid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    virtual tresult VST3_CALL getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 VST3_CALL countClasses() = 0;
    virtual tresult VST3_CALL getClassInfo(int32 index, PClassInfo* info) = 0;
    // Both ids are 16 raw bytes despite the string type; a string function would stop at the first
    // zero byte. The new object comes back in obj with one reference, which is the caller's.
    virtual tresult VST3_CALL createInstance(FIDString classId, FIDString interfaceId, void** obj) = 0;

protected:
    ~IPluginFactory() = default;
};

// Adds its slot after those of IPluginFactory, so a host that knows only the older interface can
// use the same pointer. A newer host finds out by queryInterface whether the slot is there.
class IPluginFactory2 : public IPluginFactory {
public:
    static constexpr Tuid iid = makeTuid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    virtual tresult VST3_CALL getClassInfo2(int32 index, PClassInfo2* info) = 0;

protected:
    ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr Tuid iid = makeTuid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    virtual tresult VST3_CALL getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult VST3_CALL setHostContext(FUnknown* context) = 0;

protected:
    ~IPluginFactory3() = default;
};

// The host's byte stream, through which states are saved and loaded. As a call may move only part
// of the bytes, a reader or writer has to loop on the reported count and stop when it is 0.
class IBStream : public FUnknown {
public:
    static constexpr Tuid iid = makeTuid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    // The out pointers may be null; a stream may move fewer bytes than asked.
    virtual tresult VST3_CALL read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    // The buffer is not const although it is only read from, so constant data needs a cast to be
    // passed.
    virtual tresult VST3_CALL write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    // mode picks the origin that pos counts from: the start, the current position or the end.
    virtual tresult VST3_CALL seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult VST3_CALL tell(int64* pos) = 0;

protected:
    ~IBStream() = default;
};

// Counting slots from 0, FUnknown takes 0 to 2 and IPluginBase 3 and 4, so setState and getState
// are slots 12 and 13 here but 6 and 7 in IEditController. Moving one declaration would make a
// host call the wrong method.
class IComponent : public IPluginBase {
public:
    static constexpr Tuid iid = makeTuid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    // Writes 16 bytes, for a controller that is a class of its own. A component that is also the
    // controller can be asked for IEditController by queryInterface instead.
    virtual tresult VST3_CALL getControllerClassId(char* classId) = 0;  // TUID
    virtual tresult VST3_CALL setIoMode(IoMode mode) = 0;
    virtual int32 VST3_CALL getBusCount(MediaType type, BusDirection dir) = 0;
    // index counts within one media type and direction, from 0 to getBusCount(type, dir) - 1.
    virtual tresult VST3_CALL getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) = 0;
    virtual tresult VST3_CALL getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) = 0;
    virtual tresult VST3_CALL activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    // Activation comes after setupProcessing, which a host calls while the component is inactive;
    // setProcessing and process follow once it is active.
    virtual tresult VST3_CALL setActive(TBool state) = 0;
    virtual tresult VST3_CALL setState(IBStream* state) = 0;
    virtual tresult VST3_CALL getState(IBStream* state) = 0;

protected:
    ~IComponent() = default;
};

// Derives from FUnknown and not from IPluginBase: a host reaches it by queryInterface on the
// component, whose initialize and terminate cover it too.
class IAudioProcessor : public FUnknown {
public:
    static constexpr Tuid iid = makeTuid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    // The arrays hold numIns and numOuts entries, one per bus. After a refusal the host can read
    // what the plug-in uses instead from getBusArrangement.
    virtual tresult VST3_CALL setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                 int32 numOuts) = 0;
    virtual tresult VST3_CALL getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) = 0;
    // The argument names a sample format, 32-bit or 64-bit float, and is not a size in bytes.
    virtual tresult VST3_CALL canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 VST3_CALL getLatencySamples() = 0;
    virtual tresult VST3_CALL setupProcessing(ProcessSetup* setup) = 0;
    virtual tresult VST3_CALL setProcessing(TBool state) = 0;
    // Runs on the host's audio thread, so it must not block. A call may carry zero samples, just
    // to deliver parameter changes.
    virtual tresult VST3_CALL process(ProcessData* data) = 0;
    virtual uint32 VST3_CALL getTailSamples() = 0;

protected:
    ~IAudioProcessor() = default;
};

class IProcessContextRequirements : public FUnknown {
public:
    static constexpr Tuid iid = makeTuid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
    virtual uint32 VST3_CALL getProcessContextRequirements() = 0;

protected:
    ~IProcessContextRequirements() = default;
};

// Implemented by the host and called by the controller, the reverse of the interfaces above. An
// edit by the user goes out as beginEdit, any number of performEdit calls and endEdit, all with
// the same id.
class IComponentHandler : public FUnknown {
public:
    static constexpr Tuid iid = makeTuid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    virtual tresult VST3_CALL beginEdit(ParamID id) = 0;
    virtual tresult VST3_CALL performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult VST3_CALL endEdit(ParamID id) = 0;
    virtual tresult VST3_CALL restartComponent(int32 flags) = 0;

protected:
    ~IComponentHandler() = default;
};

// Parameters are listed by index but addressed by id: in this plug-in the indexes run from 0 to 6,
// while the ids are 0 to 4, 100 and 101. Values cross as normalized, 0 to 1, except in the two
// conversions to and from plain.
class IEditController : public IPluginBase {
public:
    static constexpr Tuid iid = makeTuid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    // Takes what IComponent::getState wrote, so that the controller shows the component's
    // settings; setState below is for the controller's own data.
    virtual tresult VST3_CALL setComponentState(IBStream* state) = 0;
    virtual tresult VST3_CALL setState(IBStream* state) = 0;
    virtual tresult VST3_CALL getState(IBStream* state) = 0;
    virtual int32 VST3_CALL getParameterCount() = 0;
    virtual tresult VST3_CALL getParameterInfo(int32 paramIndex, ParameterInfo* info) = 0;
    virtual tresult VST3_CALL getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) = 0;
    virtual tresult VST3_CALL getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) = 0;
    virtual ParamValue VST3_CALL normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue VST3_CALL plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue VST3_CALL getParamNormalized(ParamID id) = 0;
    virtual tresult VST3_CALL setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult VST3_CALL setComponentHandler(IComponentHandler* handler) = 0;
    virtual void* VST3_CALL createView(FIDString name) = 0;  // IPlugView*, null: no editor
protected:
    ~IEditController() = default;
};

// Units and their program lists, asked of the edit controller. String128 arguments are the
// caller's buffers of 128 characters; CString is a char8 text.
class IUnitInfo : public FUnknown {
public:
    static constexpr Tuid iid = makeTuid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
    virtual int32 VST3_CALL getUnitCount() = 0;
    virtual tresult VST3_CALL getUnitInfo(int32 unitIndex, UnitInfo* info) = 0;
    virtual int32 VST3_CALL getProgramListCount() = 0;
    // listIndex is a position below getProgramListCount(). The methods after it take the list's id
    // instead, which this call reports.
    virtual tresult VST3_CALL getProgramListInfo(int32 listIndex, ProgramListInfo* info) = 0;
    virtual tresult VST3_CALL getProgramName(ProgramListID listId, int32 programIndex, TChar* name) = 0;
    virtual tresult VST3_CALL getProgramInfo(ProgramListID listId, int32 programIndex, const char8* attributeId,
                                             TChar* attributeValue) = 0;
    virtual tresult VST3_CALL hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult VST3_CALL getProgramPitchName(ProgramListID listId, int32 programIndex, std::int16_t midiPitch,
                                                  TChar* name) = 0;
    virtual UnitID VST3_CALL getSelectedUnit() = 0;
    virtual tresult VST3_CALL selectUnit(UnitID unitId) = 0;
    virtual tresult VST3_CALL getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                           UnitID* unitId) = 0;
    virtual tresult VST3_CALL setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;

protected:
    ~IUnitInfo() = default;
};

// One parameter's points within one process call. Offsets count samples from the start of the
// block and ascend with the index, which the merge in QueuedParameterChanges relies on.
class IParamValueQueue : public FUnknown {
public:
    static constexpr Tuid iid = makeTuid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
    virtual ParamID VST3_CALL getParameterId() = 0;
    virtual int32 VST3_CALL getPointCount() = 0;
    virtual tresult VST3_CALL getPoint(int32 index, int32* sampleOffset, ParamValue* value) = 0;
    virtual tresult VST3_CALL addPoint(int32 sampleOffset, ParamValue value, int32* index) = 0;

protected:
    ~IParamValueQueue() = default;
};

// The queues of one process call, one per changed parameter. The queue pointers stay the list's
// own, with no reference added for the caller, so they are used during the call and not released.
class IParameterChanges : public FUnknown {
public:
    static constexpr Tuid iid = makeTuid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32 VST3_CALL getParameterCount() = 0;
    virtual IParamValueQueue* VST3_CALL getParameterData(int32 index) = 0;
    virtual IParamValueQueue* VST3_CALL addParameterData(const ParamID* id, int32* index) = 0;

protected:
    ~IParameterChanges() = default;
};

class IMessage;  // only ever passed through: IConnectionPoint::notify

// Links a component and a controller that are separate objects, so that they can exchange
// messages. MistvaleComponent is both in one and does not implement it.
class IConnectionPoint : public FUnknown {
public:
    static constexpr Tuid iid = makeTuid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
    virtual tresult VST3_CALL connect(IConnectionPoint* other) = 0;
    virtual tresult VST3_CALL disconnect(IConnectionPoint* other) = 0;
    virtual tresult VST3_CALL notify(IMessage* message) = 0;

protected:
    ~IConnectionPoint() = default;
};

// IMessage's ID, for the tests that ask for interfaces the plug-in does not have.
constexpr Tuid kIMessageIid = makeTuid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);

// The exported entry points.
using GetFactoryProc = IPluginFactory*(VST3_CALL*)();
using ModuleEntryProc = bool (*)(void* sharedLibraryHandle);  // Linux only
using ModuleExitProc = bool (*)();

}  // namespace vst3

}  // namespace mistvale::formats
