// The LV2 plug-in: one descriptor whose instances each hold a whole EngineState by value and run
// the float path of the sample loop on the host's buffers. Like the VST effect, it takes the
// control values as the host wrote them; the block controls already hold what must be held.
#include "dsp/engine/engine_state.h"
#include "dsp/engine/reverb_block.h"
#include "dsp/parameters.h"
#include "formats/lv2/plugin_description.h"
#include "formats/lv2/run_pieces.h"

#include <lv2/core/lv2.h>

#include <cfloat>
#include <cstdint>
#include <new>
#include <type_traits>

namespace {

struct MistvaleLv2 {
    EngineState engine;
    float sampleRate;
    const float* inputs[2];
    float* outputs[2];
    const float* controls[kParameterCount];
};
static_assert(std::is_aggregate_v<MistvaleLv2>, "instantiate counts on value-initialisation zeroing every member");

// The engine takes the rate as a float, as a VST host hands it; a rate that is not a positive
// float (NaN, infinite, zero, negative, beyond the float range or so small it rounds to zero)
// is no rate to run at.
bool usableRate(double rate)
{
    return rate > 0.0 && rate <= static_cast<double>(FLT_MAX) && static_cast<float>(rate) > 0.0f;
}

// Value-initialised, so every member starts at zero, then the engine's own initialisation,
// which draws the noise seeds from the C runtime's generator as the VST effect's construction does.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*) noexcept
{
    if (!usableRate(sampleRate)) return nullptr;
    auto* instance = new (std::nothrow) MistvaleLv2();
    if (!instance) return nullptr;
    instance->engine.initialise();
    instance->sampleRate = static_cast<float>(sampleRate);
    return instance;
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
    static_cast<MistvaleLv2*>(handle)->engine.restart();
}

void deactivate(LV2_Handle) noexcept {}

// Each control is read once, before the first frame; one the host left unconnected reads as its
// default, and a block with an unconnected audio port is not processed at all.
void run(LV2_Handle handle, std::uint32_t frames) noexcept
{
    auto& instance = *static_cast<MistvaleLv2*>(handle);
    if (!instance.inputs[0] || !instance.inputs[1] || !instance.outputs[0] || !instance.outputs[1]) return;
    ParameterValues parameters = kDefaultParameterValues;
    for (int i = 0; i < kParameterCount; ++i)
        if (instance.controls[i]) parameters[static_cast<std::size_t>(i)] = *instance.controls[i];

    forEachRunPiece(frames, [&](std::uint32_t offset, std::int32_t pieceFrames) {
        const float* inputs[] = {instance.inputs[0] + offset, instance.inputs[1] + offset};
        float* outputs[] = {instance.outputs[0] + offset, instance.outputs[1] + offset};
        runReverbBlock<float>(instance.engine, parameters, instance.sampleRate, inputs, outputs, pieceFrames);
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

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}
