// Loads a CLAP file as a host does and drives its plug-ins: the library, its clap_entry record
// (initialised with the file's path, deinitialised when the module goes), the plug-in factory,
// and instances made through it with one of our own host records.
#pragma once

#include "formats/clap/clap_abi.h"
#include "formats/clap/clap_extensions.h"
#include "formats/clap/clap_presets.h"
#include "host/clap_host.h"
#include "host/plugin_library.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mistvale::host {

using namespace formats::clap;
using namespace formats::vst2;

class ClapModule {
public:
    // Null, with the reason in `error`, if the file does not load, exports no clap_entry, names an
    // incompatible version or its init fails.
    static std::unique_ptr<ClapModule> load(const std::string& path, std::string* error = nullptr);
    ~ClapModule();

    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    const clap_plugin_entry& entry() const { return *entryRecord; }
    // The plug-in factory, or null if the entry offers none.
    const clap_plugin_factory* factory() const;
    // The preset-discovery factory, or null if the entry offers none.
    const clap_preset_discovery_factory* presetDiscoveryFactory() const;

private:
    ClapModule(std::unique_ptr<PluginLibrary> library, const clap_plugin_entry* entry);
    std::unique_ptr<PluginLibrary> library;
    const clap_plugin_entry* entryRecord;
};

// One plug-in instance, in the stage its calls left it: the destructor stops processing,
// deactivates and destroys it as a host must.
class ClapInstance {
public:
    // Made through the factory (the first descriptor's id when none is given) and initialised.
    // Null, with the reason in `error`, if the plug-in is not created or its init fails.
    static std::unique_ptr<ClapInstance> create(const ClapModule& module, ClapHost& host,
                                                const char* pluginId = nullptr, std::string* error = nullptr);
    ~ClapInstance();

    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    const clap_plugin* plugin() const { return record; }

    bool activate(double sampleRate, std::uint32_t minFrames = 1, std::uint32_t maxFrames = 4096);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset() { record->reset(record); }
    // activate, then startProcessing.
    bool start(double sampleRate, std::uint32_t maxFrames = 4096);

    template <typename Extension>
    const Extension* extension(const char* id) const
    {
        return static_cast<const Extension*>(record->get_extension(record, id));
    }
    const clap_plugin_params& params() const;  // these four: the plug-in must offer them
    const clap_plugin_state& state() const;
    const clap_plugin_audio_ports& audioPorts() const;
    const clap_plugin_tail& tail() const;

    double parameterValue(clap_id id) const;                // NaN if get_value refuses
    std::string valueText(clap_id id, double value) const;  // "" if value_to_text refuses

    // One process call over a stereo port pair of `frames` frames (32-bit or 64-bit samples),
    // with the given input events (none if null). The output buffer's constant mask is set to
    // all ones before the call and left in `constantMask`.
    template <typename Sample>
    clap_process_status process(Sample* const* inputs, Sample* const* outputs, std::uint32_t frames,
                                const clap_input_events* events = nullptr, std::uint64_t* constantMask = nullptr);
    // The same with the record filled in by the caller.
    clap_process_status process(const clap_process& process) { return record->process(record, &process); }

    bool active() const { return isActive; }
    bool processing() const { return isProcessing; }

private:
    explicit ClapInstance(const clap_plugin* record) : record(record) {}
    const clap_plugin* record;
    bool isActive = false;
    bool isProcessing = false;
};

extern template clap_process_status ClapInstance::process<float>(float* const*, float* const*, std::uint32_t,
                                                                 const clap_input_events*, std::uint64_t*);
extern template clap_process_status ClapInstance::process<double>(double* const*, double* const*, std::uint32_t,
                                                                  const clap_input_events*, std::uint64_t*);

}  // namespace mistvale::host
