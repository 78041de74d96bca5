/*
 * Finds the static record for an extension id by comparing it with each entry of a small table.
 */
#include "formats/clap/extensions.h"

#include <cstring>

namespace mistvale::formats::clap {

const void* findPluginExtension(const char* id)
{
    if (!id) return nullptr;
    // Both preset-load ids lead to one record, so hosts using either reach the same function.
    const struct {
        const char* id;
        const void* extension;
    } offered[] = {
        {CLAP_EXT_AUDIO_PORTS, &kAudioPortsExtension},
        {CLAP_EXT_PARAMS, &kParamsExtension},
        {CLAP_EXT_STATE, &kStateExtension},
        {CLAP_EXT_LATENCY, &kLatencyExtension},
        {CLAP_EXT_TAIL, &kTailExtension},
        {CLAP_EXT_PRESET_LOAD, &kPresetLoadExtension},
        {CLAP_EXT_PRESET_LOAD_COMPAT, &kPresetLoadExtension},
    };
    for (const auto& o : offered)
        if (std::strcmp(id, o.id) == 0) return o.extension;
    return nullptr;
}

}  // namespace mistvale::formats::clap
