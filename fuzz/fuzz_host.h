// What the VST 2.4 fuzz targets share: a host that answers the plug-in as a 2.4 host does, an
// instance made through the effect's own creation function and driven only through its AEffect
// record, and the processing check: finite input in [-1, 1] with every parameter in [0, 1] must
// give finite output no louder than the dry signal plus the saturation ceiling.
#pragma once

#include "dsp/parameters.h"
#include "formats/vst2/aeffect.h"
#include "formats/vst2/create_effect_instance.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzzed_values.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <type_traits>
#include <vector>

namespace mistvale::fuzz {

using namespace dsp;
using namespace formats::vst2;
using namespace tests;

inline VstIntPtr VSTCALLBACK fuzzHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode) {
    case audioMasterVersion: return kVstVersion;
    case audioMasterGetSampleRate: return 44100;
    case audioMasterGetBlockSize: return 512;
    default: return 0;
    }
}

class FuzzedInstance {
public:
    // On the given path where the processor runs it (SSE2 otherwise), as the plug-in gives it.
    explicit FuzzedInstance(EnginePath path = fastestPath()) : path(path) { open(); }
    ~FuzzedInstance() { close(); }
    FuzzedInstance(const FuzzedInstance&) = delete;
    FuzzedInstance& operator=(const FuzzedInstance&) = delete;

    AEffect* operator->() const { return effect; }
    AEffect* get() const { return effect; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    // effClose frees the instance; the host then makes a new one.
    void closeAndReopen()
    {
        close();
        open();
    }

    bool parametersInUnitRange()
    {
        for (VstInt32 i = 0; i < kParameterCount; ++i) {
            const float v = effect->getParameter(effect, i);
            if (!(v >= 0.0f && v <= 1.0f)) return false;
        }
        return true;
    }

private:
    void open()
    {
        AudioEffect* created = createEffectInstance(fuzzHostCallback, path);
        FUZZ_CHECK(created != nullptr);
        effect = created->getAeffect();
        FUZZ_CHECK(effect->magic == kEffectMagic);
        dispatch(effOpen);
    }
    void close()
    {
        if (effect) dispatch(effClose);
        effect = nullptr;
    }

    EnginePath path;
    AEffect* effect = nullptr;
};

inline float fuzzedSampleRate(FuzzedDataProvider& data)
{
    static const float kRates[] = {44100, 48000, 96000, 192000, 22050, 8000, 1, 1e7f, 0, -44100};
    if (data.ConsumeBool()) return kRates[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kRates) - 1)];
    return fuzzedSample<float>(data, false);
}

// One processing call of `frames` frames on the chosen path, with separate or in-place buffers of
// exactly that size, then the check of its output.
template <typename Sample>
void processFuzzedBlock(FuzzedInstance& instance, FuzzedDataProvider& data, VstInt32 frames)
{
    const bool sane = data.ConsumeBool();
    const bool inPlace = data.ConsumeBool();
    const std::size_t size = frames > 0 ? static_cast<std::size_t>(frames) : 0;
    std::vector<Sample> inL(size), inR(size), outL(size), outR(size);
    for (std::size_t i = 0; i < size; ++i) {
        inL[i] = fuzzedSample<Sample>(data, sane);
        inR[i] = fuzzedSample<Sample>(data, sane);
    }
    const std::vector<Sample> dryL = inL, dryR = inR;
    Sample* inputs[] = {inL.data(), inR.data()};
    Sample* separate[] = {outL.data(), outR.data()};
    Sample** outputs = inPlace ? inputs : separate;
    AEffect* e = instance.get();
    if constexpr (std::is_same_v<Sample, float>)
        e->processReplacing(e, inputs, outputs, frames);
    else
        e->processDoubleReplacing(e, inputs, outputs, frames);

    bool saneBlock = instance.parametersInUnitRange();
    for (std::size_t i = 0; i < size && saneBlock; ++i)
        saneBlock = std::fabs(static_cast<double>(dryL[i])) <= 1.0 && std::fabs(static_cast<double>(dryR[i])) <= 1.0;
    if (!saneBlock) return;
    const double dryGain = 1.0 - e->getParameter(e, indexOf(ParameterId::dryWet));
    checkOutputBounded(dryL, dryR, outputs, size, dryGain);
}

inline void processFuzzedBlock(FuzzedInstance& instance, FuzzedDataProvider& data, VstInt32 maxFrames)
{
    const VstInt32 frames = data.ConsumeIntegralInRange<VstInt32>(-2, maxFrames);
    if (data.ConsumeBool())
        processFuzzedBlock<float>(instance, data, frames);
    else
        processFuzzedBlock<double>(instance, data, frames);
}

}  // namespace mistvale::fuzz
