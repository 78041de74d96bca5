// The factory presets as a VST3 host finds them: one unit, the root, holding one program list of
// the presets, and a program-change parameter whose steps are the list's programs.
#pragma once

#include "formats/common/factory_programs.h"
#include "formats/vst3/vst3_types.h"

#include <cmath>

namespace mistvale::formats {

namespace vst3 {

constexpr UnitID kPresetUnitId = kRootUnitId;
constexpr int32 kPresetListId = 0;
constexpr const char* kPresetListName = "Factory presets";
constexpr int32 kProgramCount = kFactoryProgramCount;

// A normalized value as the program it selects: the step it falls in, so that a value rounded
// to float on the way still names its program. NaN and values below 0 select the first.
inline int programOfNormalized(double value)
{
    if (!(value > 0.0)) return 0;
    if (value >= 1.0) return kProgramCount - 1;
    return static_cast<int>(std::floor(value * kProgramCount));
}

constexpr double normalizedOfProgram(int program)
{
    return static_cast<double>(program) / (kProgramCount - 1);
}

}  // namespace vst3

}  // namespace mistvale::formats
