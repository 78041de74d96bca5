// Processing under anything a host or upstream plug-in may do: any float or double input (NaN,
// infinities, subnormals, the largest magnitudes), any parameter values, sample rates and block
// sizes, suspend and resume in between. Nothing may crash, and whenever the block is sane
// (finite input in [-1, 1], parameters in [0, 1]) the output must be finite and bounded. Any
// path of the engine (the widest the processor runs, up to the one asked for), as the input's
// last byte says.
#include "fuzz/fuzz_host.h"

namespace mistvale::fuzz {

using namespace dsp;
using namespace formats::vst2;
using namespace tests;

int testOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    constexpr EnginePath kPaths[] = {EnginePath::sse2, EnginePath::avx, EnginePath::avx512};
    FuzzedInstance instance(kPaths[data.ConsumeIntegralInRange(0, 2)]);
    instance.dispatch(effSetSampleRate, 0, 0, nullptr, fuzzedSampleRate(data));
    instance.dispatch(effMainsChanged, 0, 1);
    while (data.remaining_bytes() > 0) {
        switch (data.ConsumeIntegralInRange(0, 7)) {
        case 0:
            instance->setParameter(instance.get(), data.ConsumeIntegralInRange<VstInt32>(0, kParameterCount - 1),
                                   fuzzedParameter(data));
            break;
        case 1: {
            instance.dispatch(effMainsChanged, 0, 0);
            if (data.ConsumeBool()) instance.dispatch(effSetSampleRate, 0, 0, nullptr, fuzzedSampleRate(data));
            if (data.ConsumeBool())
                instance.dispatch(effSetBlockSize, 0, data.ConsumeIntegralInRange<VstIntPtr>(-1, 1 << 16));
            instance.dispatch(effMainsChanged, 0, 1);
            break;
        }
        case 2: instance.dispatch(effSetSampleRate, 0, 0, nullptr, fuzzedSampleRate(data)); break;
        default: processFuzzedBlock(instance, data, data.ConsumeBool() ? 64 : 4096); break;
        }
    }
    return 0;
}

}  // namespace mistvale::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    return mistvale::fuzz::testOneInput(bytes, size);
}
