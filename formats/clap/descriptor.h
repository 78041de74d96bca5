// Who Mistvale is to a CLAP host: its one descriptor, from the product's names and version.
#pragma once

#include "formats/clap/clap_abi.h"

namespace mistvale::formats::clap {

// The plug-in's id: hosts save it in their projects, so it never changes.
constexpr const char* kClapPluginId = "quillforge.mistvale";

extern const clap_plugin_descriptor kClapDescriptor;

}  // namespace mistvale::formats::clap
