// The extensions the plug-in offers, each a static record of functions over ClapEffect.
#pragma once

#include "formats/clap/clap_extensions.h"
#include "formats/clap/clap_presets.h"

namespace mistvale::formats::clap {

extern const clap_plugin_audio_ports kAudioPortsExtension;
extern const clap_plugin_params kParamsExtension;
extern const clap_plugin_state kStateExtension;
extern const clap_plugin_latency kLatencyExtension;
extern const clap_plugin_tail kTailExtension;
extern const clap_plugin_preset_load kPresetLoadExtension;

// The record for an extension id, or null for an id we do not offer (or a null one).
const void* findPluginExtension(const char* id);

}  // namespace mistvale::formats::clap
