/*
 * Turns a number into a table entry, and a name into its number by a linear search in which the
 * first match wins.
 */
#include "formats/common/factory_programs.h"

#include <cstring>

namespace mistvale::formats {

const FactoryPreset* factoryProgram(int index)
{
    return index >= 0 && index < kFactoryProgramCount ? &kFactoryPresets[index] : nullptr;
}

int factoryProgramIndex(const char* name)
{
    if (!name) return -1;
    for (int i = 0; i < kFactoryProgramCount; ++i)
        if (std::strcmp(name, kFactoryPresets[i].name) == 0) return i;
    return -1;
}

}  // namespace mistvale::formats
