/*
 * Drives a CLAP plug-in file through its C records. ClapModule keeps the library together with its
 * entry record, and ClapInstance::create uses the module's factory to make a plug-in for a given
 * ClapHost. An instance remembers whether activation and processing have succeeded, so its
 * destructor undoes just the stages that were reached. It keeps no hold on the module or the host,
 * so both must outlive it. The usual order is load, create, start, process, then destruction of
 * the instance before the module.
 */
#include "host/clap_module.h"

#include "host/clap_events.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace mistvale::host {

// Each failed check returns before a ClapModule exists, so deinit is called only after an init
// that succeeded.
std::unique_ptr<ClapModule> ClapModule::load(const std::string& path, std::string* error)
{
    std::unique_ptr<PluginLibrary> library = PluginLibrary::load(path, error);
    if (!library) return nullptr;
    const auto* entry = static_cast<const clap_plugin_entry*>(library->symbol("clap_entry"));
    if (!entry) {
        if (error) *error = "no clap_entry";
        return nullptr;
    }
    if (!clapVersionIsCompatible(entry->clap_version) || !entry->init || !entry->deinit || !entry->get_factory) {
        if (error) *error = "clap_entry names an incompatible version or lacks a function";
        return nullptr;
    }
    if (!entry->init(path.c_str())) {
        if (error) *error = "clap_entry's init failed";
        return nullptr;
    }
    return std::unique_ptr<ClapModule>(new ClapModule(std::move(library), entry));
}

ClapModule::ClapModule(std::unique_ptr<PluginLibrary> library, const clap_plugin_entry* entry)
    : library(std::move(library)), entryRecord(entry)
{
}

// The body runs before the members are destroyed, so deinit is called while the library is still
// held.
ClapModule::~ClapModule()
{
    entryRecord->deinit();
}

const clap_plugin_factory* ClapModule::factory() const
{
    return static_cast<const clap_plugin_factory*>(entryRecord->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

const clap_preset_discovery_factory* ClapModule::presetDiscoveryFactory() const
{
    return static_cast<const clap_preset_discovery_factory*>(
        entryRecord->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
}

std::unique_ptr<ClapInstance> ClapInstance::create(const ClapModule& module, ClapHost& host, const char* pluginId,
                                                   std::string* error)
{
    auto fail = [&](const char* reason) {
        if (error) *error = reason;
        return nullptr;
    };
    const clap_plugin_factory* factory = module.factory();
    if (!factory) return fail("no plug-in factory");
    if (!pluginId) {
        // The count is asked first, so an empty factory is not asked for descriptor 0 and ends in
        // the same error as a missing id.
        const clap_plugin_descriptor* descriptor =
            factory->get_plugin_count(factory) > 0 ? factory->get_plugin_descriptor(factory, 0) : nullptr;
        if (!descriptor || !descriptor->id) return fail("no plug-in descriptor");
        pluginId = descriptor->id;
    }
    const clap_plugin* plugin = factory->create_plugin(factory, host.record(), pluginId);
    if (!plugin) return fail("create_plugin gave no plug-in");
    // Owned before init is called: if init fails, the destructor finds both stage flags false and
    // calls only destroy.
    std::unique_ptr<ClapInstance> instance(new ClapInstance(plugin));
    if (!plugin->init(plugin)) return fail("the plug-in's init failed");
    return instance;
}

ClapInstance::~ClapInstance()
{
    stopProcessing();
    deactivate();
    record->destroy(record);
}

bool ClapInstance::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames)
{
    const bool done = record->activate(record, sampleRate, minFrames, maxFrames);
    // A refused second activation must not clear the flag, or the deactivate owed for the first
    // one would be lost.
    isActive = isActive || done;
    return done;
}

void ClapInstance::deactivate()
{
    // Without this check the destructor would deactivate a plug-in that was never activated or was
    // already deactivated.
    if (!isActive) return;
    record->deactivate(record);
    isActive = false;
}

bool ClapInstance::startProcessing()
{
    const bool done = record->start_processing(record);
    isProcessing = isProcessing || done;
    return done;
}

void ClapInstance::stopProcessing()
{
    if (!isProcessing) return;
    record->stop_processing(record);
    isProcessing = false;
}

bool ClapInstance::start(double sampleRate, std::uint32_t maxFrames)
{
    // If startProcessing refuses, the instance stays active; the destructor or a call to
    // deactivate ends that stage.
    return activate(sampleRate, 1, maxFrames) && startProcessing();
}

const clap_plugin_params& ClapInstance::params() const
{
    return *extension<clap_plugin_params>(CLAP_EXT_PARAMS);
}

const clap_plugin_state& ClapInstance::state() const
{
    return *extension<clap_plugin_state>(CLAP_EXT_STATE);
}

const clap_plugin_audio_ports& ClapInstance::audioPorts() const
{
    return *extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
}

const clap_plugin_tail& ClapInstance::tail() const
{
    return *extension<clap_plugin_tail>(CLAP_EXT_TAIL);
}

double ClapInstance::parameterValue(clap_id id) const
{
    double value = 0.0;
    // NaN keeps a refusal apart from a real value of 0.
    return params().get_value(record, id, &value) ? value : std::numeric_limits<double>::quiet_NaN();
}

std::string ClapInstance::valueText(clap_id id, double value) const
{
    char text[CLAP_NAME_SIZE] = {};
    return params().value_to_text(record, id, value, text, sizeof text) ? std::string(text) : std::string();
}

template <typename Sample>
clap_process_status ClapInstance::process(Sample* const* inputs, Sample* const* outputs, std::uint32_t frames,
                                          const clap_input_events* events, std::uint64_t* constantMask)
{
    // Value-initialised, so the pointer for the other sample width stays null and the plug-in can
    // tell which width it was given.
    clap_audio_buffer in{}, out{};
    in.channel_count = out.channel_count = 2;
    // All 64 bits start set, so a plug-in that never writes the mask hands back all ones to the
    // caller.
    out.constant_mask = ~std::uint64_t{0};
    if constexpr (std::is_same_v<Sample, float>) {
        in.data32 = const_cast<float**>(inputs);
        out.data32 = const_cast<float**>(outputs);
    } else {
        in.data64 = const_cast<double**>(inputs);
        out.data64 = const_cast<double**>(outputs);
    }
    // Must outlive the process call, because the record holds only a pointer to its list.
    const ClapEventList none;
    clap_process call{};
    // -1 tells the plug-in that no steady time is available.
    call.steady_time = -1;
    call.frames_count = frames;
    call.audio_inputs = &in;
    call.audio_outputs = &out;
    call.audio_inputs_count = 1;
    call.audio_outputs_count = 1;
    call.in_events = events ? events : none.list();
    call.out_events = ClapHost::discardingOutputEvents();
    const clap_process_status status = record->process(record, &call);
    if (constantMask) *constantMask = out.constant_mask;
    return status;
}

// The template's body is only in this file, so these two instantiations supply what the header's
// extern declarations promise; another sample type would not link.
template clap_process_status ClapInstance::process<float>(float* const*, float* const*, std::uint32_t,
                                                          const clap_input_events*, std::uint64_t*);
template clap_process_status ClapInstance::process<double>(double* const*, double* const*, std::uint32_t,
                                                           const clap_input_events*, std::uint64_t*);

}  // namespace mistvale::host
