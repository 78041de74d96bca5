// The VST3 binary interface, part 2: the records that cross it, each checked against the
// interface's sizes and offsets on every target (x86-64 and 32-bit x86 differ only in pointers;
// uint64 and double are 8-aligned on both, which the packing of 32-bit Windows keeps).
#pragma once

#include "formats/vst3/vst3_types.h"

#include <cstddef>

namespace mistvale::formats {

namespace vst3 {

// A forward declaration is enough here: ProcessData holds only pointers to this class, so the
// layout checks don't depend on its definition.
class IParameterChanges;

#if defined(__x86_64__) || defined(_M_X64)
// Selects the number for the target being built, so one assertion can state both layouts. Only
// ProcessData uses it, as the one record here whose offsets move with the pointer size.
#define VST3_LAYOUT(x86_64, i686) (x86_64)
#elif defined(__i386__) || defined(_M_IX86)
#define VST3_LAYOUT(x86_64, i686) (i686)
#else
#error "the VST3 layouts are checked for x86-64 and 32-bit x86 only"
#endif

// Three inline texts and a word, with no pointers and no padding: 64 + 256 + 128 puts flags at
// 448, and its four bytes end the record at 452.
struct PFactoryInfo {
    static constexpr int32 kNameSize = 64;
    static constexpr int32 kURLSize = 256;
    static constexpr int32 kEmailSize = 128;
    // flags
    static constexpr int32 kNoFlags = 0;
    // These are separate bits, to be combined with OR in flags. They are not consecutive: the
    // value 4 has no name here.
    static constexpr int32 kClassesDiscardable = 1;
    static constexpr int32 kLicenseCheck = 2;
    static constexpr int32 kComponentNonDiscardable = 8;
    static constexpr int32 kUnicode = 16;

    char8 vendor[kNameSize];
    char8 url[kURLSize];
    char8 email[kEmailSize];
    int32 flags;
};
static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, url) == 64 &&
                  offsetof(PFactoryInfo, email) == 320 && offsetof(PFactoryInfo, flags) == 448,
              "PFactoryInfo layout");

// 16 + 4 + 32 + 64 = 116 bytes, with cardinality already on a 4-byte boundary, so no padding
// appears.
struct PClassInfo {
    static constexpr int32 kManyInstances = 0x7FFFFFFF;
    static constexpr int32 kCategorySize = 32;
    static constexpr int32 kNameSize = 64;

    // Raw bytes in the platform's order, as makeTuid lays them out. sameTuid accepts this array
    // directly.
    char cid[16];
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
};
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, cardinality) == 16 &&
                  offsetof(PClassInfo, category) == 20 && offsetof(PClassInfo, name) == 52,
              "PClassInfo layout");

// The first four fields repeat PClassInfo at the same offsets, so the added ones start at 116,
// that record's full size. A change to the shared sizes in PClassInfo moves everything after them
// here and in PClassInfoW.
struct PClassInfo2 {
    static constexpr int32 kVendorSize = 64;
    static constexpr int32 kVersionSize = 64;
    static constexpr int32 kSubCategoriesSize = 128;

    char cid[16];
    int32 cardinality;
    char8 category[PClassInfo::kCategorySize];
    char8 name[PClassInfo::kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char8 vendor[kVendorSize];
    char8 version[kVersionSize];
    char8 sdkVersion[kVersionSize];
};
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116 &&
                  offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248 &&
                  offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376,
              "PClassInfo2 layout");

// The fields of PClassInfo2 in the same order, but with name, vendor and both versions in UTF-16,
// while category and subCategories stay 8-bit. The size constants count characters, not bytes:
// name takes 64 * 2 = 128 bytes, so classFlags sits at 52 + 128 = 180. Bound a copy by the
// character count, not by sizeof.
struct PClassInfoW {
    char cid[16];
    int32 cardinality;
    char8 category[PClassInfo::kCategorySize];
    char16 name[PClassInfo::kNameSize];
    uint32 classFlags;
    char8 subCategories[PClassInfo2::kSubCategoriesSize];
    char16 vendor[PClassInfo2::kVendorSize];
    char16 version[PClassInfo2::kVersionSize];
    char16 sdkVersion[PClassInfo2::kVersionSize];
};
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, name) == 52 &&
                  offsetof(PClassInfoW, classFlags) == 180 && offsetof(PClassInfoW, subCategories) == 184 &&
                  offsetof(PClassInfoW, vendor) == 312 && offsetof(PClassInfoW, version) == 440 &&
                  offsetof(PClassInfoW, sdkVersion) == 568,
              "PClassInfoW layout");

// String128 is 128 UTF-16 units, or 256 bytes, so busType follows name at 12 + 256 = 268.
struct BusInfo {
    static constexpr uint32 kDefaultActive = 1;
    static constexpr uint32 kIsControlVoltage = 2;

    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, channelCount) == 8 && offsetof(BusInfo, name) == 12 &&
                  offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272,
              "BusInfo layout");

// Three 4-byte fields leave no room for padding, so the size and the last offset settle the whole
// layout.
struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};
static_assert(sizeof(RoutingInfo) == 12 && offsetof(RoutingInfo, channel) == 8, "RoutingInfo layout");

// The order keeps the double aligned without padding: the id and three 256-byte texts end at 772,
// stepCount fills the next four bytes, and 776 is a multiple of 8. Another 4-byte field before the
// double would shift it by eight bytes, not four.
struct ParameterInfo {
    static constexpr int32 kNoFlags = 0;
    static constexpr int32 kCanAutomate = 1;
    static constexpr int32 kIsReadOnly = 2;
    static constexpr int32 kIsWrapAround = 4;
    static constexpr int32 kIsList = 8;
    static constexpr int32 kIsHidden = 16;
    static constexpr int32 kIsProgramChange = 1 << 15;
    static constexpr int32 kIsBypass = 1 << 16;

    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // 0 means a continuous parameter; n means n + 1 discrete values, so a switch has 1.
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};
static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8 && offsetof(ParameterInfo, title) == 4 &&
                  offsetof(ParameterInfo, shortTitle) == 260 && offsetof(ParameterInfo, units) == 516 &&
                  offsetof(ParameterInfo, stepCount) == 772 && offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
                  offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788,
              "ParameterInfo layout");

// The three int32 fields end at 12, and four bytes of padding bring sampleRate to 16. A compiler
// that aligned a double to 4 inside a struct would give 12 and a size of 20, and the assertion
// would stop the build.
struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};
static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8 && offsetof(ProcessSetup, sampleRate) == 16,
              "ProcessSetup layout");

// The size is 24 on both targets. On 32-bit x86 the pointer ends at 20 and the 8-byte alignment
// adds four bytes at the end. That size is also the stride when a host passes an array of buses.
struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags;  // bit c: channel c is silent
    // One pointer seen as either type. symbolicSampleSize in ProcessData says which member is
    // valid: kSample32 or kSample64.
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};
static_assert(sizeof(AudioBusBuffers) == 24 && alignof(AudioBusBuffers) == 8 &&
                  offsetof(AudioBusBuffers, silenceFlags) == 8 && offsetof(AudioBusBuffers, channelBuffers32) == 16 &&
                  offsetof(AudioBusBuffers, channelBuffers64) == 16,
              "AudioBusBuffers layout");

// The five int32 fields end at 20. On x86-64 four bytes of padding follow and seven 8-byte
// pointers make 80; on 32-bit x86 the pointers start at once and make 20 + 28 = 48.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    // Counts buses, not channels: each AudioBusBuffers carries its own numChannels.
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    // The untyped pointers must stay even though nothing reads through them, because they hold the
    // places of the fields after them.
    void* inputEvents;     // IEventList, unused: no event buses
    void* outputEvents;    // IEventList
    void* processContext;  // ProcessContext, unused: nothing of it is needed
};
static_assert(sizeof(ProcessData) == VST3_LAYOUT(80, 48) && offsetof(ProcessData, numOutputs) == 16 &&
                  offsetof(ProcessData, inputs) == VST3_LAYOUT(24, 20) &&
                  offsetof(ProcessData, outputs) == VST3_LAYOUT(32, 24) &&
                  offsetof(ProcessData, inputParameterChanges) == VST3_LAYOUT(40, 28) &&
                  offsetof(ProcessData, outputParameterChanges) == VST3_LAYOUT(48, 32) &&
                  offsetof(ProcessData, inputEvents) == VST3_LAYOUT(56, 36) &&
                  offsetof(ProcessData, outputEvents) == VST3_LAYOUT(64, 40) &&
                  offsetof(ProcessData, processContext) == VST3_LAYOUT(72, 44),
              "ProcessData layout");

// Units and program lists: the same layout on every target.
using ProgramListID = int32;

// Nothing in it needs more than 4-byte alignment, so there is no padding: 4 + 4 + 256 + 4 = 268.
struct UnitInfo {
    UnitID id;
    // kNoParentUnitId for the root unit, whose own id is kRootUnitId.
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};
static_assert(sizeof(UnitInfo) == 268 && alignof(UnitInfo) == 4 && offsetof(UnitInfo, parentUnitId) == 4 &&
                  offsetof(UnitInfo, name) == 8 && offsetof(UnitInfo, programListId) == 264,
              "UnitInfo layout");

// 4 + 256 + 4 = 264 bytes, again without padding.
struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264 && alignof(ProgramListInfo) == 4 && offsetof(ProgramListInfo, name) == 4 &&
                  offsetof(ProgramListInfo, programCount) == 260,
              "ProgramListInfo layout");

#undef VST3_LAYOUT

}  // namespace vst3

}  // namespace mistvale::formats
