// The module's one factory: it describes the one class, Mistvale, and creates its instances.
#pragma once

#include "formats/vst3/vst3_interfaces.h"

namespace mistvale::formats {

namespace vst3 {

// A static object: hosts release it, so its counting does nothing.
IPluginFactory* mistvaleFactory() noexcept;

}  // namespace vst3

}  // namespace mistvale::formats
