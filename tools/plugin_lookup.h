// Where the tool looks for the plug-in when not told: the build tree it was built in, then where
// the install put the plug-in beside it, then the folders Linux hosts scan (~/.vst,
// /usr/local/lib/vst, /usr/lib/vst) and the folders of VST_PATH.
#pragma once

#include <string>
#include <vector>

namespace mistvale::tools {

// Every place, in order. `builtPlugin` is the build tree's file; `installedFolder` the plug-in
// folder relative to the tool's own folder (or absolute); `fileName` the plug-in's file name.
std::vector<std::string> pluginCandidates(const std::string& builtPlugin, const std::string& installedFolder,
                                          const std::string& fileName);

// The first candidate that exists as a file, as its canonical path, or "" if none does.
std::string firstExisting(const std::vector<std::string>& candidates);

}  // namespace mistvale::tools
