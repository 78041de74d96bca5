/*
 * Fills in the constant descriptor that the plug-in factory returns for index 0.
 */
#include "formats/clap/descriptor.h"

#include "product/identity.h"

namespace mistvale::formats::clap {

namespace {

// The closing null ends the list, since no count travels with it.
constexpr const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_REVERB,
                                     CLAP_PLUGIN_FEATURE_STEREO, nullptr};

}  // namespace

const clap_plugin_descriptor kClapDescriptor = {
    CLAP_VERSION, kClapPluginId, kEffectName, kVendorName, "", "", "", kProductVersionText, "", kFeatures,
};

}  // namespace mistvale::formats::clap
