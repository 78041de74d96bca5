// The preset-discovery factory the entry offers beside the plug-in factory.
#pragma once

#include "formats/clap/clap_presets.h"

namespace mistvale::formats::clap {

extern const clap_preset_discovery_factory kPresetDiscoveryFactory;

// The one location the provider declares: the plug-in itself, holding the factory presets.
constexpr const char* kFactoryLocationName = "Factory presets";

}  // namespace mistvale::formats::clap
