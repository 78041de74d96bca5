/*
 * Turns the preset a user names into settings in a RenderPlan, or fails with a message when the
 * name or the file does not fit. choosePreset decides between a factory preset and a file, and
 * sends a file through loadPresetFile, which checks it against the probe's record. The plan then
 * holds either a chunk or a list of values, plus the program name, which the probe gets too. The
 * naming of saved presets and the listing work apart from this path.
 */
#include "tools/preset_choice.h"

#include "product/factory_presets.h"
#include "tools/closest_match.h"
#include "tools/failure.h"
#include "tools/render/preset_file.h"
#include "tools/render/utf8_text.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>

namespace mistvale::tools {

namespace {

// True for anything at that path, a folder included; whether it can be read shows when it is
// loaded.
bool exists(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// The first presets folder that holds `name`, or "".
std::string inPresetFolders(const std::string& name)
{
    // The first hit wins, so a preset in the user's own folder hides one of the same name in the
    // system folders.
    for (const std::string& folder : presetFolders())
        if (exists(folder + "/" + name)) return folder + "/" + name;
    return "";
}

std::string folderList()
{
    std::string list;
    for (const std::string& folder : presetFolders()) list += (list.empty() ? "" : ", ") + folder;
    return list;
}

void loadPresetFile(const std::string& path, HostedEffect& probe, RenderPlan& plan)
{
    const AEffect& r = probe.record();
    std::vector<unsigned char> bytes;
    std::string error;
    if (!readPresetFile(path, bytes, error)) fail("preset " + path + ": " + error);
    Preset preset;
    if (!parsePreset(bytes, preset, error)) fail("preset " + path + ": " + error);
    // Checked before the contents, since another plug-in's chunk or parameter numbers would mean
    // nothing to this one.
    if (preset.uniqueId != r.uniqueID)
        fail("preset " + path + ": is for the plug-in '" + fourCharText(preset.uniqueId) + "', not '" +
             fourCharText(r.uniqueID) + "'");
    if (preset.opaqueChunk) {
        if (!(r.flags & effFlagsProgramChunks))
            fail("preset " + path + ": holds a chunk, which this plug-in does not take");
        // The plug-in's own chunk sets the least size: a shorter one is refused, an equal or
        // longer one is accepted.
        const std::size_t own = probe.chunk(true).size();
        if (preset.chunk.size() < own)
            fail("preset " + path + ": its chunk has " + std::to_string(preset.chunk.size()) +
                 " bytes, the plug-in's " + std::to_string(own));
        plan.presetChunk = preset.chunk;
    } else {
        if (preset.parameterCount != r.numParams)
            fail("preset " + path + ": holds " + std::to_string(preset.parameterCount) +
                 " parameters, the plug-in has " + std::to_string(r.numParams));
        for (std::size_t i = 0; i < preset.parameters.size(); ++i) {
            const float v = preset.parameters[i];
            // Asks for "in range" and negates it, so that NaN, which fails every comparison, is
            // refused too; testing v < 0 or v > 1 would let it through.
            if (!(v >= 0.0f && v <= 1.0f))
                fail("preset " + path + ": parameter " + std::to_string(i) + " is " + std::to_string(v) +
                     ", outside 0 to 1");
            plan.presetValues.emplace_back(static_cast<int>(i), v);
        }
    }
    plan.programName = preset.programName;
}

}  // namespace

bool namesPresetFile(const std::string& value)
{
    // The size test comes first because the pointer to the last four characters would otherwise
    // lie before the text. "Warm.FXP" counts as a file, "fxp" does not.
    return value.find('/') != std::string::npos ||
           (value.size() >= 4 && strcasecmp(value.c_str() + value.size() - 4, ".fxp") == 0);
}

std::vector<std::string> presetFolders()
{
    std::vector<std::string> folders;
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.push_back(std::string(home) + "/.local/share/mistvale/presets");
    folders.push_back("/usr/local/share/mistvale/presets");
    folders.push_back("/usr/share/mistvale/presets");
    return folders;
}

void choosePreset(const std::string& value, HostedEffect& probe, RenderPlan& plan, std::string& file)
{
    const AEffect& r = probe.record();
    const bool bare = value.find('/') == std::string::npos;
    if (!namesPresetFile(value)) {
        // Factory presets come first: an installed file of the same name is reached only by adding
        // .fxp or a path.
        if (const FactoryPreset* preset = factoryPreset(value)) {
            // Stops at the smaller of the two counts, so neither the preset's table nor the
            // plug-in's parameters are overrun.
            for (int i = 0; i < kParameterCount && i < r.numParams; ++i)
                plan.presetValues.emplace_back(i, preset->values[i]);
            plan.programName = preset->name;
        } else if (const std::string found = inPresetFolders(value + ".fxp"); !found.empty()) {
            file = found;
        } else {
            std::vector<std::string> names;
            for (const FactoryPreset& p : kFactoryPresets) names.push_back(p.name);
            const std::string near = closestMatch(value, names);
            fail("no factory preset is called '" + value + "'" + (near.empty() ? "" : "; did you mean " + near + "?") +
                 " (--list-presets lists them; a file needs a slash or .fxp)");
        }
    } else if (exists(value) || !bare) {
        // A value with a slash is taken even if nothing is there, so loading it reports the error
        // for exactly that path; only a bare name goes on to the folders.
        file = value;
    } else {
        file = inPresetFolders(value);
        if (file.empty()) fail("preset " + value + ": no such file here, nor in " + folderList());
    }
    // The factory branch does not touch file, so the caller must pass it in empty, or a file would
    // be loaded on top of the factory values.
    if (!file.empty()) loadPresetFile(file, probe, plan);
    if (!plan.programName.empty()) probe.setProgramName(plan.programName);
}

std::string savedPresetName(const std::string& path, const std::optional<std::string>& given)
{
    // A given name wins even when it is empty, and is not cut here.
    if (given) return *given;
    if (path == "-") return "";
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    // Only the last extension goes, so "warm.v2.fxp" becomes "warm.v2"; a dot in first place is
    // kept, as ".warm" would otherwise leave nothing.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return cutText(name, kProgramNameLength);
}

void listPresets()
{
    for (const FactoryPreset& preset : kFactoryPresets) {
        // Each value prints a space before its name, so after the ten spaces the first one starts
        // right under the description, for names of up to ten characters.
        std::printf("%-10s %s\n          ", preset.name, preset.description);
        for (int i = 0; i < kParameterCount; ++i)
            std::printf("%s %s %.2f", i ? "," : "", kParameters[i].name, static_cast<double>(preset.values[i]));
        std::printf("\n");
    }
}

}  // namespace mistvale::tools
