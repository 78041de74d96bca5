// Sequences of dispatcher calls with any opcode, index, value and option, each with a buffer of
// the size the interface promises for it (exactly that size, so any overrun is caught), mixed
// with parameter writes and reads and short processing calls.
#include "fuzz/fuzz_host.h"

#include <string>

namespace mistvale::fuzz {

using namespace dsp;
using namespace formats::vst2;
using namespace tests;

namespace {

// The promised size of the text answer of `opcode`, or 0 if it answers no text.
std::size_t textAnswerSize(VstInt32 opcode)
{
    switch (opcode) {
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName: return kVstMaxParamStrLen + 1;
    case effGetProgramName:
    case effGetProgramNameIndexed: return kVstMaxProgNameLen + 1;
    case effGetEffectName: return kVstMaxEffectNameLen + 1;
    case effGetVendorString: return kVstMaxVendorStrLen + 1;
    case effGetProductString:
    case effShellGetNextPlugin: return kVstMaxProductStrLen + 1;
    default: return 0;
    }
}

VstInt32 fuzzedOpcode(FuzzedDataProvider& data)
{
    if (data.ConsumeIntegralInRange(0, 15) == 0) return data.ConsumeIntegral<VstInt32>();
    return data.ConsumeIntegralInRange<VstInt32>(0, effGetNumMidiOutputChannels + 2);
}

VstInt32 fuzzedIndex(FuzzedDataProvider& data)
{
    if (data.ConsumeBool()) return data.ConsumeIntegralInRange<VstInt32>(-1, kParameterCount);
    return data.ConsumeIntegral<VstInt32>();
}

void dispatchOnce(FuzzedInstance& instance, FuzzedDataProvider& data)
{
    const VstInt32 opcode = fuzzedOpcode(data);
    const VstInt32 index = fuzzedIndex(data);
    VstIntPtr value = data.ConsumeIntegral<VstIntPtr>();
    const float opt = data.ConsumeBool() ? fuzzedSampleRate(data) : fuzzedParameter(data);

    if (const std::size_t size = textAnswerSize(opcode)) {
        // Filled with a mark, so an answer that is written but not terminated shows.
        std::vector<char> text(size, '\x7f');
        instance.dispatch(opcode, index, value, text.data(), opt);
        FUZZ_CHECK(text[0] == '\x7f' || std::memchr(text.data(), '\0', size) != nullptr);
        return;
    }
    switch (opcode) {
    case effClose: instance.closeAndReopen(); return;
    case effSetProgramName:
    case effCanDo:
    case effString2Parameter: {
        const std::string text = data.ConsumeRandomLengthString(300);
        instance.dispatch(opcode, index, value, const_cast<char*>(text.c_str()), opt);
        return;
    }
    case effGetChunk: {
        void* chunk = nullptr;
        const VstIntPtr bytes = instance.dispatch(opcode, index, value, &chunk, opt);
        FUZZ_CHECK(bytes >= 0);
        if (bytes > 0) {
            FUZZ_CHECK(chunk != nullptr);
            const std::vector<unsigned char> copy(static_cast<unsigned char*>(chunk),
                                                  static_cast<unsigned char*>(chunk) + bytes);
            (void)copy;
        }
        return;
    }
    case effSetChunk: {
        std::vector<unsigned char> bytes = data.ConsumeBytes<unsigned char>(data.ConsumeIntegralInRange(0, 64));
        instance.dispatch(opcode, index, static_cast<VstIntPtr>(bytes.size()), bytes.empty() ? nullptr : bytes.data(),
                          opt);
        return;
    }
    case effSetSpeakerArrangement: {
        // Both arrangements by address: in `value` and in `ptr`.
        std::vector<unsigned char> input(256), output(256);
        instance.dispatch(opcode, index, reinterpret_cast<VstIntPtr>(input.data()), output.data(), opt);
        return;
    }
    default: {
        // Structures the host hands in or out (rectangles, pin and parameter properties, events):
        // a zeroed block large enough for any of them.
        std::vector<unsigned char> block(512);
        if (data.ConsumeBool()) value = data.ConsumeIntegralInRange<VstIntPtr>(-1, 2);
        instance.dispatch(opcode, index, value, data.ConsumeBool() ? block.data() : nullptr, opt);
        return;
    }
    }
}

}  // namespace

int testOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    FuzzedInstance instance;
    while (data.remaining_bytes() > 0) {
        switch (data.ConsumeIntegralInRange(0, 7)) {
        case 0: instance->setParameter(instance.get(), fuzzedIndex(data), fuzzedParameter(data)); break;
        case 1: (void)instance->getParameter(instance.get(), fuzzedIndex(data)); break;
        case 2: processFuzzedBlock(instance, data, 256); break;
        default: dispatchOnce(instance, data); break;
        }
    }
    return 0;
}

}  // namespace mistvale::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    return mistvale::fuzz::testOneInput(bytes, size);
}
