/*
 * Prints a readable report on a loaded plug-in to the standard output, one labelled fact after
 * another. printInfo takes numbers from the effect's record and texts from the effect itself, and
 * passes the category and the flags through categoryName and flagNames to get words for them.
 * These two depend on nothing but their argument.
 */
#include "tools/plugin_info.h"

#include "tools/render/preset_file.h"
#include "tools/value_text.h"

#include <cstdio>

namespace mistvale::tools {

std::string categoryName(long category)
{
    // The position in the table is the VST category number (1 is effect, 2 is synth), so the order
    // must not change.
    static const char* const kNames[] = {"unknown",     "effect",          "synth",        "analysis",
                                         "mastering",   "spatializer",     "room effects", "surround",
                                         "restoration", "offline process", "shell",        "generator"};
    const long count = static_cast<long>(sizeof kNames / sizeof kNames[0]);
    // The number is signed, so both ends are checked: -1 and 12 each give "unknown" instead of
    // reading outside the twelve names.
    return category >= 0 && category < count ? kNames[category] : "unknown";
}

std::string flagNames(unsigned flags)
{
    static const std::pair<unsigned, const char*> kFlags[] = {
        {effFlagsHasEditor, "editor"},
        {effFlagsCanReplacing, "replacing"},
        {effFlagsProgramChunks, "program chunks"},
        {effFlagsIsSynth, "synth"},
        {effFlagsNoSoundInStop, "no sound in stop"},
        {effFlagsCanDoubleReplacing, "double replacing"},
    };
    std::string names;
    unsigned known = 0;
    for (const auto& [bit, name] : kFlags) {
        // Collects the table's bits whether or not they are set, so a new row also takes its bit
        // out of the hex rest below.
        known |= bit;
        if (flags & bit) names += (names.empty() ? "" : ", ") + std::string(name);
    }
    // Bits without a name are still shown, together as one hex number: 0x431 gives "editor,
    // replacing, program chunks, others 0x400".
    if (flags & ~known) {
        char rest[32];
        std::snprintf(rest, sizeof rest, "0x%X", flags & ~known);
        names += (names.empty() ? "" : ", ") + std::string("others ") + rest;
    }
    return names.empty() ? "none" : names;
}

void printInfo(HostedEffect& effect, const std::string& pluginPath, const std::string& presetPath)
{
    const AEffect& r = effect.record();
    const long category = static_cast<long>(effect.category());
    std::printf("name      %s\nvendor    %s\nproduct   %s\nversion   %ld\ncategory  %ld (%s)\n",
                effect.effectName().c_str(), effect.vendorString().c_str(), effect.productString().c_str(),
                static_cast<long>(effect.vendorVersion()), category, categoryName(category).c_str());
    const auto flags = static_cast<unsigned>(r.flags);
    std::printf("unique id 0x%08X '%s'\naudio     %d in, %d out\nflags     0x%X (%s)\nprogram   %s\n",
                static_cast<unsigned>(r.uniqueID), fourCharText(r.uniqueID).c_str(), r.numInputs, r.numOutputs, flags,
                flagNames(flags).c_str(), effect.programName().c_str());
    // As the plug-in displays each value (its own text, kept as it is), then the value it holds.
    std::printf("parameters\n");
    for (VstInt32 i = 0; i < r.numParams; ++i) {
        std::string shown = effect.parameterDisplay(i);
        const std::string label = effect.parameterLabel(i);
        // The unit is added only when there is one, so a value without it gets no stray space.
        if (!label.empty()) shown += " " + label;
        std::printf("  %d  %-8s %-12s = %s\n", i, effect.parameterName(i).c_str(), shown.c_str(),
                    valueText(effect.getParameter(i)).c_str());
    }
    // A run without a preset has an empty path here, and the line is left out.
    if (!presetPath.empty()) std::printf("preset    %s\n", presetPath.c_str());
    std::printf("file      %s\n", pluginPath.c_str());
}

}  // namespace mistvale::tools
