// The VST3 entry under any sequence of host calls: the factory's questions and createInstance with
// any IDs, then the component, processor and controller in any order with any arguments: set-ups,
// arrangements, buses, states of any bytes through streams of any stride, parameter values and
// texts, and process calls of any size and sample type, in place or not, with any parameter
// queues and sometimes broken buses. Nothing may crash or leak, and whenever a block is sane
// (finite input in [-1, 1], every parameter in [0, 1] before it and every value queued for it)
// its output must be bounded.
#include "dsp/parameters.h"
#include "formats/vst3/plugin_factory.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzzed_values.h"
#include "host/vst3_host_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <type_traits>
#include <vector>

namespace mistvale::fuzz {

using namespace formats::vst3;
using namespace host;
using namespace tests;

namespace {

// These two IDs lie outside the 0 to 5 that fuzzedParamId draws most often, so it has a case of
// its own for each.
constexpr ParamID kBypassId = 100;
constexpr ParamID kProgramId = 101;
// Real interface IDs for fuzzedId to pick from, so that queries often get past the ID comparison
// and reach the objects behind it.
const Tuid kFaces[] = {FUnknown::iid,         IPluginBase::iid,     IComponent::iid,
                       IAudioProcessor::iid,  IEditController::iid, IProcessContextRequirements::iid,
                       IConnectionPoint::iid, kIMessageIid,         IUnitInfo::iid};

// Seven of the eight values drawn pick a known interface, since 16 random bytes would hardly ever
// match one. The eighth takes raw bytes, to exercise the refusals.
Tuid fuzzedId(FuzzedDataProvider& data)
{
    if (data.ConsumeIntegralInRange(0, 7) != 0)
        return kFaces[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kFaces) - 1)];
    // Zeroed first: ConsumeBytes returns fewer than 16 bytes when the input runs short, and the
    // rest of the ID must still be defined.
    Tuid id{};
    const std::vector<char> bytes = data.ConsumeBytes<char>(16);
    std::copy(bytes.begin(), bytes.end(), id.bytes);
    return id;
}

// A quarter of the range gives thousandths in [0, 1] (a draw of 437 gives 0.437), a quarter the
// exact ends, and half any 64-bit pattern read as a double, so NaN, infinities and subnormals come
// up too.
double fuzzedValue(FuzzedDataProvider& data)
{
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0: return data.ConsumeIntegralInRange<std::uint16_t>(0, 1000) / 1000.0;
    case 1: return data.ConsumeBool() ? 0.0 : 1.0;
    default: {
        const std::uint64_t bits = data.ConsumeIntegral<std::uint64_t>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    }
}

// Five of the eight values drawn fall to the default and give an ID from 0 to 5. The others give
// the bypass, the program, or any ID at all.
ParamID fuzzedParamId(FuzzedDataProvider& data)
{
    switch (data.ConsumeIntegralInRange(0, 7)) {
    case 0: return kBypassId;
    case 1: return data.ConsumeIntegral<ParamID>();
    case 2: return kProgramId;
    default: return data.ConsumeIntegralInRange<ParamID>(0, 5);
    }
}

// Half the draws take a rate from the table, which mixes usual rates with zero, a negative and a
// huge one. The other half take whatever fuzzedValue gives, NaN included.
double fuzzedRate(FuzzedDataProvider& data)
{
    static const double kRates[] = {44100, 48000, 96000, 192000, 384000, 22050, 1234.5678, 8000, 1, 0, -44100, 1e300};
    if (data.ConsumeBool()) return kRates[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kRates) - 1)];
    return fuzzedValue(data);
}

// NaN fails both comparisons and so counts as outside the range, which the sanity checks rely on.
bool isUnit(double value)
{
    return value >= 0.0 && value <= 1.0;
}

// One instance and what a host knows of it.
struct Instance {
    // Each pointer holds a reference of its own, taken through query and given back in the
    // destructor. All four stay null when the factory refuses the interface asked for.
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    IUnitInfo* units = nullptr;

    // Asks for the class at index 0 through a fuzzed interface. A refusal is a legitimate outcome
    // that leaves the instance empty, so callers test component before using any of the pointers.
    explicit Instance(FuzzedDataProvider& data)
    {
        IPluginFactory* factory = mistvaleFactory();
        PClassInfo info{};
        FUZZ_CHECK(factory->getClassInfo(0, &info) == kResultOk);
        void* face = nullptr;
        const Tuid asked = fuzzedId(data);
        const tresult created = factory->createInstance(info.cid, asked.bytes, &face);
        // Success and a non-null pointer must go together: a refusal that left a pointer behind
        // would be as wrong as a success without one.
        FUZZ_CHECK((created == kResultOk) == (face != nullptr));
        if (!face) return;
        auto* unknown = static_cast<FUnknown*>(face);
        component = query<IComponent>(*unknown);
        processor = query<IAudioProcessor>(*unknown);
        controller = query<IEditController>(*unknown);
        units = query<IUnitInfo>(*unknown);
        // The reference from createInstance goes back only now, after the queries have taken
        // theirs; released any earlier, it could have been the last one and destroyed the object.
        unknown->release();
        FUZZ_CHECK(component && processor && controller && units);
    }
    // terminate comes while the references are still held, and may well be a second call, as
    // testOneInput also terminates at random. The last release must return 0: anything else means
    // that some call in the run kept or lost a reference.
    ~Instance()
    {
        if (!component) return;
        component->terminate();
        units->release();
        controller->release();
        processor->release();
        FUZZ_CHECK(component->release() == 0);
    }

    // On success the caller owns the reference behind the returned pointer. On failure the result
    // is null, whatever the object wrote to face.
    template <class Interface>
    static Interface* query(FUnknown& object)
    {
        void* face = nullptr;
        return object.queryInterface(Interface::iid.bytes, &face) == kResultOk ? static_cast<Interface*>(face)
                                                                               : nullptr;
    }

    // Reads the controller's present values for the IDs below kParameterCount. process uses it to
    // decide whether a block counts as sane, restoreState to check what a restore left behind.
    bool parametersInUnitRange()
    {
        for (ParamID id = 0; id < static_cast<ParamID>(kParameterCount); ++id)
            if (!isUnit(controller->getParamNormalized(id))) return false;
        return true;
    }
};

// Runs once before the instance exists and again at random during the run, so the factory is also
// questioned while an object of its own is alive.
void askTheFactory(FuzzedDataProvider& data)
{
    IPluginFactory* factory = mistvaleFactory();
    void* face = nullptr;
    const Tuid asked = fuzzedId(data);
    // A successful query adds a reference, which is given back at once so that the factory's count
    // stays balanced.
    if (factory->queryInterface(asked.bytes, &face) == kResultOk) static_cast<FUnknown*>(face)->release();
    // The range takes in a negative index and some beyond index 0, the one the instance is made
    // from.
    const int32 index = data.ConsumeIntegralInRange<int32>(-1, 2);
    PFactoryInfo factoryInfo;
    PClassInfo info;
    PClassInfo2 info2;
    PClassInfoW infoW;
    factory->getFactoryInfo(&factoryInfo);
    // The text fields are fixed arrays, so a terminator must lie within each one; without it, a
    // host reading the text would run on into the next field.
    FUZZ_CHECK(std::memchr(factoryInfo.vendor, 0, sizeof factoryInfo.vendor));
    if (factory->getClassInfo(index, &info) == kResultOk) FUZZ_CHECK(std::memchr(info.name, 0, sizeof info.name));
    if (auto* factory3 = Instance::query<IPluginFactory3>(*factory)) {
        if (factory3->getClassInfo2(index, &info2) == kResultOk) FUZZ_CHECK(std::memchr(info2.sdkVersion, 0, 64));
        factory3->getClassInfoUnicode(index, &infoW);
        factory3->setHostContext(nullptr);
        factory3->release();
    }
    const Tuid classId = fuzzedId(data);
    // The new object has this one reference, so releasing it must bring the count to 0 and destroy
    // it.
    if (factory->createInstance(classId.bytes, asked.bytes, &face) == kResultOk) {
        FUZZ_CHECK(face != nullptr);
        FUZZ_CHECK(static_cast<FUnknown*>(face)->release() == 0);
    }
}

// Set-up calls may come at any time, even while the instance is active or processing, with
// arguments that range from ordinary to meaningless.
void setUp(Instance& instance, FuzzedDataProvider& data)
{
    SpeakerArrangement arrangements[3];
    for (SpeakerArrangement& a : arrangements)
        a = data.ConsumeBool() ? kArrangementStereo : data.ConsumeIntegral<SpeakerArrangement>();
    // The inputs start at entry 0 and the outputs at entry 1. With counts of at most 2 they reach
    // entries 0 to 1 and 1 to 2, so three entries cover both.
    instance.processor->setBusArrangements(arrangements, data.ConsumeIntegralInRange(0, 2), arrangements + 1,
                                           data.ConsumeIntegralInRange(0, 2));
    ProcessSetup setup{data.ConsumeIntegralInRange(0, 2), data.ConsumeIntegralInRange(-1, 2),
                       data.ConsumeIntegralInRange<int32>(-1, 8192), fuzzedRate(data)};
    // One draw in sixteen passes null instead of the set-up.
    instance.processor->setupProcessing(data.ConsumeIntegralInRange(0, 15) ? &setup : nullptr);
}

void restoreState(Instance& instance, FuzzedDataProvider& data)
{
    // Any bytes; often the chunk, then records of our tags with any words, then anything.
    std::vector<unsigned char> bytes = data.ConsumeBytes<unsigned char>(data.ConsumeIntegralInRange(0, 40));
    // A 20-byte draw stands for the chunk, and each record adds a 4-byte tag and a 4-byte word.
    // With both records that makes 20 + 8 + 8 = 36 bytes, the size checked below.
    if (bytes.size() == 20 && data.ConsumeBool()) {
        for (const char* tag : {"MVbp", "MVpg"}) {
            // Stopping here means the second tag is only ever written after the first, never
            // alone.
            if (!data.ConsumeBool()) break;
            bytes.insert(bytes.end(), tag, tag + 4);
            const std::uint32_t word =
                data.ConsumeBool() ? data.ConsumeIntegralInRange(0, 9) : data.ConsumeIntegral<std::uint32_t>();
            // The word goes in low byte first: 9 becomes 09 00 00 00.
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(word >> (8 * b)));
        }
        const std::vector<unsigned char> more = data.ConsumeBytes<unsigned char>(data.ConsumeIntegralInRange(0, 9));
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    vst3host::MemoryStream stream(bytes, data.ConsumeIntegralInRange(0, 25));
    tresult restored = kResultFalse;
    switch (data.ConsumeIntegralInRange(0, 2)) {
    case 0: restored = instance.component->setState(&stream); break;
    case 1: restored = instance.controller->setComponentState(&stream); break;
    // This result is not kept, so restored stays kResultFalse and the checks on range and position
    // apply to the other two calls only.
    default: instance.controller->setState(&stream); break;
    }
    // A restored state holds every value to its range.
    if (restored == kResultOk) FUZZ_CHECK(instance.parametersInUnitRange());
    // Saving is tried whether or not the restore succeeded. Once getState succeeds, the size must
    // be 36 whatever was restored, even if that was a shorter state without the records.
    vst3host::MemoryStream saved(std::vector<unsigned char>{}, data.ConsumeIntegralInRange(0, 25));
    if (instance.component->getState(&saved) == kResultOk) FUZZ_CHECK(saved.bytes().size() == 36);
    // Restoring what was read never reads past what is ours.
    if (restored == kResultOk) FUZZ_CHECK(stream.position() <= 36);
}

// Units and programs of any index; every name given is terminated within its String128.
void askTheUnits(IUnitInfo& units, FuzzedDataProvider& data)
{
    const int32 index = data.ConsumeIntegralInRange<int32>(-2, 9);
    const int32 list = data.ConsumeIntegralInRange<int32>(-1, 1);
    String128 text;
    // Filled with a visible character, so that a call which forgets the terminator cannot pass
    // because of a zero that was already there.
    std::fill(std::begin(text), std::end(text), u'#');
    UnitInfo unit;
    ProgramListInfo programs;
    UnitID byBus = 0;
    switch (data.ConsumeIntegralInRange(0, 5)) {
    case 0:
        units.getUnitCount();
        if (units.getUnitInfo(index, &unit) == kResultOk)
            FUZZ_CHECK(std::find(std::begin(unit.name), std::end(unit.name), u'\0') != std::end(unit.name));
        break;
    case 1:
        units.getProgramListCount();
        if (units.getProgramListInfo(index, &programs) == kResultOk) FUZZ_CHECK(programs.programCount >= 2);
        break;
    case 2:
        if (units.getProgramName(list, index, text) == kResultOk)
            FUZZ_CHECK(std::find(std::begin(text), std::end(text), u'\0') != std::end(text));
        break;
    case 3:
        // Pitch names must be refused for every list and index. The two calls after it have no
        // result to check; they only must not crash.
        FUZZ_CHECK(units.hasProgramPitchNames(list, index) != kResultOk);
        units.getProgramInfo(list, index, "MusicalInstrument", text);
        units.getProgramPitchName(list, index, data.ConsumeIntegral<std::int16_t>(), text);
        break;
    case 4:
        units.selectUnit(index);
        units.getSelectedUnit();
        break;
    default: units.getUnitByBus(index, list, 0, 0, &byBus); break;
    }
}

// One call, or one small group, per visit. The parameter ID is drawn before the case is chosen, so
// it is consumed even by cases that make no use of it.
void askTheController(Instance& instance, FuzzedDataProvider& data)
{
    IEditController& c = *instance.controller;
    const ParamID id = fuzzedParamId(data);
    switch (data.ConsumeIntegralInRange(0, 6)) {
    case 0: c.setParamNormalized(id, fuzzedValue(data)); break;
    case 1: {
        formats::vst3::ParameterInfo info;
        c.getParameterInfo(data.ConsumeIntegralInRange<int32>(-1, 8), &info);
        break;
    }
    case 2: {
        String128 text;
        std::fill(std::begin(text), std::end(text), u'#');
        if (c.getParamStringByValue(id, fuzzedValue(data), text) == kResultOk)
            FUZZ_CHECK(std::find(std::begin(text), std::end(text), u'\0') != std::end(text));
        break;
    }
    case 3: {
        // Any text, now and then beyond ASCII; terminated, or 128 characters with no terminator
        // (the most a host's String128 holds), in a buffer of exactly its size.
        std::u16string text;
        // The step through unsigned char keeps bytes above 127 from being sign-extended: E9
        // becomes 00E9, not FFE9.
        for (char ch : data.ConsumeRandomLengthString(140))
            text += static_cast<char16_t>(static_cast<unsigned char>(ch));
        if (data.ConsumeIntegralInRange(0, 7) == 0) text += u'\u00e9';
        // resize both pads and cuts: 3 characters gain 125 sevens, and 140 lose their last 12.
        // Either way, 128 characters are left without a terminator.
        if (data.ConsumeBool())
            text.resize(128, u'7');
        else
            text += u'\0';
        // A u16string keeps a terminator of its own behind the text, which would hide a read past
        // the end. The vector has nothing there, so such a read leaves the allocation.
        std::vector<char16_t> exact(text.begin(), text.end());
        ParamValue value = 0.0;
        c.getParamValueByString(id, exact.data(), &value);
        break;
    }
    case 4:
        c.normalizedParamToPlain(id, fuzzedValue(data));
        c.plainParamToNormalized(id, fuzzedValue(data));
        c.getParamNormalized(id);
        break;
    case 5: askTheUnits(*instance.units, data); break;
    default: instance.processor->getTailSamples(); break;
    }
}

// Runs one block and checks its output only if the call succeeded and everything that went in was
// sane. Other blocks just have to come back without a crash.
template <typename Sample>
void process(Instance& instance, FuzzedDataProvider& data)
{
    // Half the draws stop at 64 frames to keep runs fast. The rest go up to 9000, beyond the 8192
    // that setUp announces at most, and counts of zero or less occur too.
    const int32 frames = data.ConsumeIntegralInRange<int32>(-2, data.ConsumeBool() ? 64 : 9000);
    const bool saneInput = data.ConsumeBool();
    const bool inPlace = data.ConsumeBool();
    const std::size_t size = frames > 0 ? static_cast<std::size_t>(frames) : 0;
    std::vector<Sample> inL(size), inR(size), outL(size), outR(size);
    for (std::size_t i = 0; i < size; ++i) {
        inL[i] = fuzzedSample<Sample>(data, saneInput);
        inR[i] = fuzzedSample<Sample>(data, saneInput);
    }
    // Copied before the call, because an in-place block overwrites its inputs and the check
    // afterwards still needs them.
    const std::vector<Sample> dryL = inL, dryR = inR;

    // Read before the call, as the block starts from these values; the queued ones are judged one
    // by one below.
    bool saneParameters = instance.parametersInUnitRange();
    vst3host::ParameterChangeList changes;
    for (int q = data.ConsumeIntegralInRange(0, 6); q > 0; --q) {
        const ParamID id = fuzzedParamId(data);
        const double value = fuzzedValue(data);
        // Offsets run a little past both ends of the block. Even with -2 frames the range is -3 to
        // 1, so its lower end never exceeds its upper, which ConsumeIntegralInRange requires.
        changes.add(id, data.ConsumeIntegralInRange<int32>(-3, frames + 3), value);
        // One value out of range rules out the output check, even if the list is then not passed
        // on. IDs from kParameterCount up do not count here.
        if (id < static_cast<ParamID>(kParameterCount) && !isUnit(value)) saneParameters = false;
    }

    Sample* inputs[] = {inL.data(), inR.data()};
    Sample* separate[] = {outL.data(), outR.data()};
    Sample** outputs = inPlace ? inputs : separate;
    AudioBusBuffers in{}, out{};
    // One draw in sixteen gives an odd channel count. A count of 3 claims one channel more than
    // the two-entry pointer arrays hold.
    in.numChannels = out.numChannels = data.ConsumeIntegralInRange(0, 15) ? 2 : data.ConsumeIntegralInRange(0, 3);
    if constexpr (std::is_same_v<Sample, float>) {
        in.channelBuffers32 = inputs;
        out.channelBuffers32 = outputs;
    } else {
        in.channelBuffers64 = inputs;
        out.channelBuffers64 = outputs;
    }
    ProcessData processData{};
    processData.processMode = data.ConsumeIntegralInRange(0, 2);
    processData.symbolicSampleSize = std::is_same_v<Sample, float> ? kSample32 : kSample64;
    processData.numSamples = frames;
    // Now and then there are no buses at all, or below a null input pointer with the bus count
    // still at 1.
    processData.numInputs = processData.numOutputs = data.ConsumeIntegralInRange(0, 15) ? 1 : 0;
    processData.inputs = data.ConsumeIntegralInRange(0, 15) ? &in : nullptr;
    processData.outputs = &out;
    processData.inputParameterChanges = data.ConsumeBool() ? &changes : nullptr;
    const tresult result = instance.processor->process(&processData);
    if (result != kResultOk || size == 0 || !saneInput || !saneParameters) return;

    // The engine's output, or the input under the bypass, or a blend of the two while it fades.
    checkOutputBounded(dryL, dryR, outputs, size, 1.0);
}

}  // namespace

// The run ends early when the instance is empty. Otherwise each pass of the loop draws at least
// its own choice from the data, so the remaining bytes shrink and the loop ends.
int testOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    askTheFactory(data);
    Instance instance(data);
    if (!instance.component) return 0;
    while (data.remaining_bytes() > 0) {
        // Audio gets three of the twelve choices and the controller two, the others one each, so
        // that blocks are run between most kinds of state change.
        switch (data.ConsumeIntegralInRange(0, 11)) {
        case 0: askTheFactory(data); break;
        case 1: setUp(instance, data); break;
        case 2: instance.component->setActive(data.ConsumeBool()); break;
        case 3: instance.processor->setProcessing(data.ConsumeBool()); break;
        case 4: restoreState(instance, data); break;
        case 5: {
            BusInfo bus;
            // Types, directions and indices reach one step past the valid values on either side,
            // and the same triple goes to the query and to the activation.
            const MediaType type = data.ConsumeIntegralInRange(-1, 2);
            const BusDirection dir = data.ConsumeIntegralInRange(-1, 2);
            const int32 index = data.ConsumeIntegralInRange(-1, 2);
            instance.component->getBusInfo(type, dir, index, &bus);
            instance.component->activateBus(type, dir, index, data.ConsumeBool());
            SpeakerArrangement arrangement;
            instance.processor->getBusArrangement(dir, index, &arrangement);
            break;
        }
        case 6:
            // Neither call is paired with the other, so the component may be terminated twice,
            // initialised twice, or used after terminate.
            if (data.ConsumeBool())
                instance.component->terminate();
            else
                instance.component->initialize(nullptr);
            break;
        case 7:
        case 8: askTheController(instance, data); break;
        case 9: process<double>(instance, data); break;
        default: process<float>(instance, data); break;
        }
    }
    return 0;
}

}  // namespace mistvale::fuzz

// C linkage gives the function the unmangled name that libFuzzer looks for when linking.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    return mistvale::fuzz::testOneInput(bytes, size);
}
