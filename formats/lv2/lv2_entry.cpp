// The LV2 plug-in: one descriptor whose instances each hold the instance core every format holds
// (the whole engine by value) and run its float path on the host's buffers. Like the VST effect,
// it takes the control values as the host wrote them; the block controls already hold what must
// be held.
#include "dsp/parameters.h"
#include "formats/common/host_rate.h"
#include "formats/common/instance_core.h"
#include "formats/lv2/plugin_description.h"
#include "formats/lv2/run_pieces.h"

#include <lv2/core/lv2.h>

#include <cstdint>
#include <new>

namespace mistvale::formats::lv2 {

namespace {

// The core, the rate the host instantiated it at, and the host's ports: LV2 hands every value in
// through a control port, read at each run.
struct MistvaleLv2 {
    explicit MistvaleLv2(float rate) { core.setSampleRate(rate); }

    InstanceCore core;
    const float* inputs[2] = {};
    float* outputs[2] = {};
    const float* controls[kParameterCount] = {};
};

// The core's construction draws the noise seeds from the C runtime's generator, as the VST
// effect's construction does.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*) noexcept
{
    float rate;
    if (!hostSampleRate(sampleRate, rate)) return nullptr;
    return new (std::nothrow) MistvaleLv2(rate);
}

void connectPort(LV2_Handle handle, std::uint32_t port, void* data) noexcept
{
    auto& instance = *static_cast<MistvaleLv2*>(handle);
    switch (port) {
    case kInputLeft: instance.inputs[0] = static_cast<const float*>(data); break;
    case kInputRight: instance.inputs[1] = static_cast<const float*>(data); break;
    case kOutputLeft: instance.outputs[0] = static_cast<float*>(data); break;
    case kOutputRight: instance.outputs[1] = static_cast<float*>(data); break;
    default:
        if (port < kPortCount) instance.controls[port - kFirstControlPort] = static_cast<const float*>(data);
        break;
    }
}

// A host reinitialises an instance by deactivating and activating it, and LV2 requires every
// trace of the past audio to go then: activate starts the engine afresh (on the first activation
// it already is). The noise generators run on, so no C runtime call is needed. Deactivate keeps
// everything, as the format asks.
void activate(LV2_Handle handle) noexcept
{
    static_cast<MistvaleLv2*>(handle)->core.restart();
}

void deactivate(LV2_Handle) noexcept {}

// Each control is read once, before the first frame; one the host left unconnected reads as its
// default, and a block with an unconnected audio port is not processed at all.
void run(LV2_Handle handle, std::uint32_t frames) noexcept
{
    auto& instance = *static_cast<MistvaleLv2*>(handle);
    if (!instance.inputs[0] || !instance.inputs[1] || !instance.outputs[0] || !instance.outputs[1]) return;
    ParameterValues values = kDefaultParameterValues;
    for (int i = 0; i < kParameterCount; ++i)
        if (instance.controls[i]) values[static_cast<std::size_t>(i)] = *instance.controls[i];
    instance.core.setValues(values);

    forEachRunPiece(frames, [&](std::uint32_t offset, std::int32_t pieceFrames) {
        const float* inputs[] = {instance.inputs[0] + offset, instance.inputs[1] + offset};
        float* outputs[] = {instance.outputs[0] + offset, instance.outputs[1] + offset};
        instance.core.process<float>(inputs, outputs, pieceFrames);
    });
}

void cleanup(LV2_Handle handle) noexcept
{
    delete static_cast<MistvaleLv2*>(handle);
}

const void* extensionData(const char*) noexcept
{
    return nullptr;
}

const LV2_Descriptor kDescriptor = {kPluginUri, instantiate, connectPort, activate,
                                    run,        deactivate,  cleanup,     extensionData};

}  // namespace

}  // namespace mistvale::formats::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index)
{
    return index == 0 ? &mistvale::formats::lv2::kDescriptor : nullptr;
}
