#include "formats/clap/clap_effect.h"

#include "formats/clap/descriptor.h"
#include "formats/clap/extensions.h"
#include "formats/clap/parameter_events.h"
#include "formats/common/host_rate.h"

#include <cstring>
#include <limits>
#include <new>

namespace mistvale::formats::clap {

namespace {

// The scratch memory is set aside for at most this many frames; a host that announces longer
// blocks gets them processed in pieces of this length, which gives the same output.
constexpr std::uint32_t kLargestPreparedBlock = 16384;

constexpr auto kLongestCall = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());

// A host extension, if the host offers it with every function filled in.
template <typename Extension, typename... Functions>
const Extension* hostExtension(const clap_host* host, const char* id, Functions Extension::*... functions)
{
    if (!host->get_extension) return nullptr;
    const auto* extension = static_cast<const Extension*>(host->get_extension(host, id));
    if (!extension || !((extension->*functions) && ...)) return nullptr;
    return extension;
}

}  // namespace

std::uint32_t clapTailFrames(std::uint64_t frames)
{
    return frames < kLongestCall ? static_cast<std::uint32_t>(frames) : kLongestCall;
}

ClapEffect::ClapEffect(const clap_host* host) : host(host)
{
    record.desc = &kClapDescriptor;
    record.plugin_data = this;
    record.init = &ClapEffect::init;
    record.destroy = &ClapEffect::destroy;
    record.activate = &ClapEffect::activate;
    record.deactivate = &ClapEffect::deactivate;
    record.start_processing = &ClapEffect::startProcessing;
    record.stop_processing = &ClapEffect::stopProcessing;
    record.reset = &ClapEffect::reset;
    record.process = &ClapEffect::process;
    record.get_extension = &ClapEffect::getExtension;
    record.on_main_thread = &ClapEffect::onMainThreadCallback;
}

const clap_plugin* ClapEffect::create(const clap_host* host) noexcept
{
    if (!host || !clapVersionIsCompatible(host->clap_version)) return nullptr;
    try {
        ClapEffect* effect = new (std::nothrow) ClapEffect(host);
        return effect ? &effect->record : nullptr;
    } catch (...) {
        return nullptr;
    }
}

ClapEffect* ClapEffect::from(const clap_plugin* plugin)
{
    if (!plugin || !plugin->plugin_data) return nullptr;
    auto* effect = static_cast<ClapEffect*>(plugin->plugin_data);
    return &effect->record == plugin ? effect : nullptr;
}

// Without the host's thread check, every call is taken to come where it should.
bool ClapEffect::isMainThread() const
{
    return !hostThreadCheck || hostThreadCheck->is_main_thread(host);
}

bool ClapEffect::isAudioThread() const
{
    return !hostThreadCheck || hostThreadCheck->is_audio_thread(host);
}

ClapEffect* ClapEffect::onMainThread(const clap_plugin* plugin)
{
    ClapEffect* effect = from(plugin);
    return effect && effect->stage() != Stage::created && effect->isMainThread() ? effect : nullptr;
}

ClapEffect* ClapEffect::onAudioThread(const clap_plugin* plugin)
{
    ClapEffect* effect = from(plugin);
    return effect && effect->stage() != Stage::created && effect->isAudioThread() ? effect : nullptr;
}

ClapEffect* ClapEffect::onFlushThread(const clap_plugin* plugin)
{
    ClapEffect* effect = from(plugin);
    if (!effect) return nullptr;
    switch (effect->stage()) {
    case Stage::created: return nullptr;
    case Stage::initialised: return effect->isMainThread() ? effect : nullptr;
    default: return effect->isAudioThread() ? effect : nullptr;
    }
}

void ClapEffect::valuesChangedByPlugin()
{
    if (hostParams) hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
}

void ClapEffect::presetLoaded(std::uint32_t kind, const char* location, const char* loadKey)
{
    if (hostPresetLoad) hostPresetLoad->loaded(host, kind, location, loadKey);
    valuesChangedByPlugin();
}

void ClapEffect::presetNotLoaded(std::uint32_t kind, const char* location, const char* loadKey, const char* reason)
{
    if (hostPresetLoad) hostPresetLoad->on_error(host, kind, location, loadKey, 0, reason);
}

// The life of an instance: init, then activate and deactivate (main thread), between them
// start and stop processing (audio thread), destroy when inactive.

bool CLAP_ABI ClapEffect::init(const clap_plugin* plugin)
{
    ClapEffect* effect = from(plugin);
    if (!effect || effect->stage() != Stage::created) return false;
    const clap_host* host = effect->host;
    effect->hostThreadCheck = hostExtension(host, CLAP_EXT_THREAD_CHECK, &clap_host_thread_check::is_main_thread,
                                            &clap_host_thread_check::is_audio_thread);
    if (!effect->isMainThread()) {
        effect->hostThreadCheck = nullptr;
        return false;
    }
    effect->hostParams = hostExtension(host, CLAP_EXT_PARAMS, &clap_host_params::rescan, &clap_host_params::clear,
                                       &clap_host_params::request_flush);
    effect->hostTail = hostExtension(host, CLAP_EXT_TAIL, &clap_host_tail::changed);
    effect->hostPresetLoad =
        hostExtension(host, CLAP_EXT_PRESET_LOAD, &clap_host_preset_load::on_error, &clap_host_preset_load::loaded);
    if (!effect->hostPresetLoad)
        effect->hostPresetLoad = hostExtension(host, CLAP_EXT_PRESET_LOAD_COMPAT, &clap_host_preset_load::on_error,
                                               &clap_host_preset_load::loaded);
    effect->setStage(Stage::initialised);
    return true;
}

void CLAP_ABI ClapEffect::destroy(const clap_plugin* plugin)
{
    ClapEffect* effect = from(plugin);
    if (!effect || !effect->isMainThread()) return;
    effect->record.plugin_data = nullptr;  // a record used after this is refused, not followed
    delete effect;
}

bool CLAP_ABI ClapEffect::activate(const clap_plugin* plugin, double sampleRate, std::uint32_t /*minFrames*/,
                                   std::uint32_t maxFrames)
{
    ClapEffect* effect = onMainThread(plugin);
    if (!effect || effect->stage() != Stage::initialised) return false;
    // The rate is taken as the VST 2.4 effect takes its own: as a float.
    float rate = 0.0f;
    if (!hostSampleRate(sampleRate, rate)) return false;
    const std::uint32_t frames = maxFrames < 1                       ? 1
                                 : maxFrames < kLargestPreparedBlock ? maxFrames
                                                                     : kLargestPreparedBlock;
    if (!effect->effect.prepare(rate, static_cast<std::int32_t>(frames))) return false;
    effect->tailValues = effect->effect.core().values();
    effect->reportedTail = clapTailFrames(effect->effect.core().tailFrames());
    effect->setStage(Stage::active);
    return true;
}

// The tail stays in the engine, as through the VST's suspend and resume.
void CLAP_ABI ClapEffect::deactivate(const clap_plugin* plugin)
{
    ClapEffect* effect = onMainThread(plugin);
    if (effect && effect->stage() == Stage::active) effect->setStage(Stage::initialised);
}

bool CLAP_ABI ClapEffect::startProcessing(const clap_plugin* plugin)
{
    ClapEffect* effect = onAudioThread(plugin);
    if (!effect || effect->stage() != Stage::active) return false;
    effect->setStage(Stage::processing);
    return true;
}

void CLAP_ABI ClapEffect::stopProcessing(const clap_plugin* plugin)
{
    ClapEffect* effect = onAudioThread(plugin);
    if (effect && effect->stage() == Stage::processing) effect->setStage(Stage::active);
}

// A fresh start: the tail cleared, as LV2's activate does.
void CLAP_ABI ClapEffect::reset(const clap_plugin* plugin)
{
    ClapEffect* effect = onAudioThread(plugin);
    if (effect && (effect->stage() == Stage::active || effect->stage() == Stage::processing)) effect->effect.restart();
}

const void* CLAP_ABI ClapEffect::getExtension(const clap_plugin* plugin, const char* id)
{
    return from(plugin) ? findPluginExtension(id) : nullptr;
}

// Nothing is ever asked for through request_callback.
void CLAP_ABI ClapEffect::onMainThreadCallback(const clap_plugin*) {}

// Processing.

clap_process_status CLAP_ABI ClapEffect::process(const clap_plugin* plugin, const clap_process* process)
{
    ClapEffect* effect = onAudioThread(plugin);
    if (!effect || effect->stage() != Stage::processing || !process) return CLAP_PROCESS_ERROR;
    return effect->process(*process);
}

namespace {

// The one stereo port pair, in one sample type for both ports, or nothing usable.
struct StereoPorts {
    const clap_audio_buffer* input = nullptr;
    clap_audio_buffer* output = nullptr;
    bool doubles = false;
};

bool findStereoPorts(const clap_process& process, StereoPorts& ports)
{
    if (process.audio_inputs_count != 1 || process.audio_outputs_count != 1 || !process.audio_inputs ||
        !process.audio_outputs)
        return false;
    const clap_audio_buffer& in = process.audio_inputs[0];
    clap_audio_buffer& out = process.audio_outputs[0];
    if (in.channel_count != 2 || out.channel_count != 2) return false;
    ports.input = &in;
    ports.output = &out;
    if (in.data64 && out.data64) {
        ports.doubles = true;
        return true;
    }
    return in.data32 && out.data32;
}

}  // namespace

clap_process_status ClapEffect::process(const clap_process& process)
{
    ParameterEvents events(process.in_events);
    StereoPorts ports;
    const bool usable = findStereoPorts(process, ports) && process.frames_count <= kLongestCall;
    // Whatever else is wrong, the changes the host sent still count.
    if (process.frames_count == 0 || !usable) {
        effect.process<float>(nullptr, nullptr, 0, &events);
        noteTailChange();
        return process.frames_count == 0 ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR;
    }
    const auto frames = static_cast<std::int32_t>(process.frames_count);
    const bool done = ports.doubles ? effect.process<double>(ports.input->data64, ports.output->data64, frames, &events)
                                    : effect.process<float>(ports.input->data32, ports.output->data32, frames, &events);
    noteTailChange();
    if (!done) return CLAP_PROCESS_ERROR;
    ports.output->constant_mask = 0;
    // The input guard's noise keeps the network sounding: there is never a quiet end to wait for.
    return CLAP_PROCESS_CONTINUE;
}

// The tail is worked out again only when a value changed, and the host told only when the
// answer did.
void ClapEffect::noteTailChange()
{
    const ParameterValues now = effect.core().values();
    if (std::memcmp(&now, &tailValues, sizeof now) == 0) return;
    tailValues = now;
    const std::uint32_t frames = clapTailFrames(effect.core().tailFrames());
    if (frames == reportedTail) return;
    reportedTail = frames;
    if (hostTail) hostTail->changed(host);
}

}  // namespace mistvale::formats::clap
