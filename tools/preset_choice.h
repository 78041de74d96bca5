// The preset a run starts from: a factory preset by name, or a preset file, found as given or
// in the installed presets folders; and the name a saved preset gets.
#pragma once

#include "host/hosted_effect.h"
#include "tools/render_job.h"

#include <string>
#include <vector>

namespace mistvale::tools {

using namespace files;
using namespace formats::vst2;
using namespace host;

// A VST 2.4 program name's most characters.
constexpr std::size_t kProgramNameLength = 24;

// A value with a slash or ending in .fxp names a preset file, anything else a factory preset.
bool namesPresetFile(const std::string& value);

// The installed presets folders, in the order they are searched: ~/.local/share/mistvale/presets
// (when HOME is set), /usr/local/share/mistvale/presets, /usr/share/mistvale/presets.
std::vector<std::string> presetFolders();

// The preset `value` names into `plan` (a factory preset's name in any case; a value with a slash
// or ending in .fxp is a file; a bare file name not found as given, or a name that is no factory
// preset's, is looked up as a file in the presets folders), checked against the plug-in's own
// `probe`, which gets its name (applySettings gives it the rest). Throws Failure with one line.
// The file used, if any, into `file`.
void choosePreset(const std::string& value, HostedEffect& probe, RenderPlan& plan, std::string& file);

// The name a preset saved into `path` gets: `given` if any, else the file's name without its
// folder and extension, cut to the 24 characters of a program name (not inside a character);
// "" for the standard output, which has no name.
std::string savedPresetName(const std::string& path, const std::optional<std::string>& given);

// The factory presets, two lines each: the name and description, then the values.
void listPresets();

}  // namespace mistvale::tools
