// The VST3 binary interface, part 1: the scalar types, the calling convention, interface and class
// IDs with their byte order, the result codes and the numbers both sides agree on. Our own
// declarations, written from the interface's published facts; host/ includes them too.
#pragma once

#include <cstdint>
#include <cstring>

// Every interface method, in both directions, and the factory export. 32-bit Windows passes
// `this` on the stack and the callee pops (__stdcall); x86-64 has one convention per platform.
#if defined(_WIN32) && !defined(_WIN64)
#define VST3_CALL __stdcall
#else
#define VST3_CALL
#endif

namespace mistvale::formats {

namespace vst3 {

using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using tresult = int32;
using TBool = std::uint8_t;
using char8 = char;
using char16 = char16_t;  // UTF-16 on every target (wchar_t is 4 bytes on Linux)
using TChar = char16;
using String128 = TChar[128];
using FIDString = const char8*;
using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using SpeakerArrangement = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;

static_assert(sizeof(TChar) == 2 && sizeof(TBool) == 1, "VST3 text is UTF-16, booleans one byte");

// An interface or class ID: sixteen bytes, written as four 32-bit words. Windows stores the first
// word and the two halves of the second little-endian (the layout of a Windows GUID); everywhere
// else all sixteen bytes are big-endian. Hosts undo the swap when they print an ID, so one ID
// reads the same on every platform.
struct Tuid {
    char bytes[16];
};
static_assert(sizeof(Tuid) == 16, "a TUID is sixteen bytes");

constexpr Tuid makeTuid(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
{
    Tuid id{};
    auto put = [&id](int at, uint32 word, int bytes, bool littleEndian) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (littleEndian ? i : bytes - 1 - i);
            id.bytes[at + i] = static_cast<char>(static_cast<std::uint8_t>(word >> shift));
        }
    };
#if defined(_WIN32)
    constexpr bool kSwapped = true;
#else
    constexpr bool kSwapped = false;
#endif
    put(0, l1, 4, kSwapped);
    put(4, l2 >> 16, 2, kSwapped);
    put(6, l2 & 0xFFFFu, 2, kSwapped);
    put(8, l3, 4, false);
    put(12, l4, 4, false);
    return id;
}

// A TUID a caller hands in (null never matches).
inline bool sameTuid(const char* bytes, const Tuid& id)
{
    return bytes && std::memcmp(bytes, id.bytes, sizeof id.bytes) == 0;
}

// Result codes: the same two successes everywhere, the failures as COM's HRESULTs on Windows.
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
#if defined(_WIN32)
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
constexpr tresult kNoInterface = -1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif

// Media, directions, bus types, I/O modes.
constexpr MediaType kAudio = 0;
constexpr MediaType kEvent = 1;
constexpr BusDirection kInput = 0;
constexpr BusDirection kOutput = 1;
constexpr BusType kMain = 0;
constexpr BusType kAux = 1;
constexpr IoMode kSimple = 0;
constexpr IoMode kAdvanced = 1;
constexpr IoMode kOfflineProcessing = 2;

// Processing.
constexpr int32 kSample32 = 0;
constexpr int32 kSample64 = 1;
constexpr int32 kRealtime = 0;
constexpr int32 kPrefetch = 1;
constexpr int32 kOffline = 2;
constexpr uint32 kNoTail = 0;
constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;

// Parameters.
constexpr ParamID kNoParamId = 0xFFFFFFFFu;
constexpr ParamID kMaxParamId = 0x7FFFFFFFu;
constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr int32 kNoProgramListId = -1;
constexpr int32 kAllProgramInvalid = -1;

// Speakers and arrangements.
constexpr SpeakerArrangement kSpeakerL = 1;
constexpr SpeakerArrangement kSpeakerR = 2;
constexpr SpeakerArrangement kSpeakerM = SpeakerArrangement{1} << 19;
constexpr SpeakerArrangement kArrangementEmpty = 0;
constexpr SpeakerArrangement kArrangementMono = kSpeakerM;
constexpr SpeakerArrangement kArrangementStereo = kSpeakerL | kSpeakerR;

// IBStream's seek modes.
constexpr int32 kIBSeekSet = 0;
constexpr int32 kIBSeekCur = 1;
constexpr int32 kIBSeekEnd = 2;

// IComponentHandler::restartComponent flags.
constexpr int32 kReloadComponent = 1;
constexpr int32 kIoChanged = 2;
constexpr int32 kParamValuesChanged = 4;
constexpr int32 kLatencyChanged = 8;
constexpr int32 kParamTitlesChanged = 16;

// IProcessContextRequirements flags, of which Mistvale asks for none.
constexpr uint32 kNeedSystemTime = 1;
constexpr uint32 kNeedTempo = 1u << 6;
constexpr uint32 kNeedTransportState = 1u << 10;

// The category strings of a class.
constexpr const char* kVstAudioEffectClass = "Audio Module Class";
constexpr const char* kVstComponentControllerClass = "Component Controller Class";

}  // namespace vst3

}  // namespace mistvale::formats
