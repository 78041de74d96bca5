// Who Mistvale is to a VST3 host, beyond the product's names: what only this format asks. The
// class ID is fixed for good: hosts store it in every session and preset, so changing it would
// orphan them.
#pragma once

#include "formats/vst3/vst3_types.h"

namespace mistvale::formats {

namespace vst3 {

constexpr Tuid kMistvaleClassId = makeTuid(0x1BEA63D0, 0xBC097213, 0x744691ED, 0x69A3C2EE);
constexpr const char* kMistvaleSubCategories = "Fx|Reverb";
constexpr const char* kSdkVersion = "VST 3.7.14";  // the interface version these declarations follow

}  // namespace vst3

}  // namespace mistvale::formats
