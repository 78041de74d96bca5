// One stereo main input and one stereo main output, either sample size (the same for both),
// usable in place.
#include "formats/clap/clap_effect.h"
#include "formats/clap/extensions.h"

#include <cstdio>
#include <cstring>

namespace mistvale::formats::clap {

namespace {

// The in_place_pair field of each port refers to the other port by these ids.
constexpr clap_id kInputPortId = 0;
constexpr clap_id kOutputPortId = 1;

std::uint32_t CLAP_ABI count(const clap_plugin* plugin, bool /*isInput*/)
{
    // Away from the main thread the answer is 0, as if there were no ports.
    return ClapEffect::onMainThread(plugin) ? 1 : 0;
}

bool CLAP_ABI get(const clap_plugin* plugin, std::uint32_t index, bool isInput, clap_audio_port_info* info)
{
    if (!ClapEffect::onMainThread(plugin) || index != 0 || !info) return false;
    // Clears the unused tail of the name as well as the fields.
    std::memset(info, 0, sizeof *info);
    info->id = isInput ? kInputPortId : kOutputPortId;
    std::snprintf(info->name, sizeof info->name, "%s", isInput ? "Main input" : "Main output");
    info->flags =
        CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    // Naming the opposite port lets the host pass one buffer for both.
    info->in_place_pair = isInput ? kOutputPortId : kInputPortId;
    return true;
}

}  // namespace

// Positional initialisation: the order must match the record's fields.
const clap_plugin_audio_ports kAudioPortsExtension = {count, get};

}  // namespace mistvale::formats::clap
