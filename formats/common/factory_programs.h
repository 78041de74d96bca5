// The factory presets as a plug-in format offers them in a host's menu: numbered in the table's
// order and named as the table names them. One table (product/factory_presets.h) feeds the
// .fxp files, the LV2 presets, the render tool and these.
#pragma once

#include "product/factory_presets.h"

namespace mistvale::formats {

constexpr int kFactoryProgramCount = kFactoryPresetCount;
static_assert(kFactoryProgramCount >= 2, "a program list holds two presets at least");

// The preset numbered `index`, or null outside 0 to kFactoryProgramCount - 1.
const FactoryPreset* factoryProgram(int index);

// The number of the preset named exactly `name`, or -1 (also for null).
int factoryProgramIndex(const char* name);

}  // namespace mistvale::formats
