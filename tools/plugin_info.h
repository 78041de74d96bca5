// What --info shows: what a host sees of the plug-in with the run's settings (its names, its
// category and flags in words, the program, each parameter as the plug-in displays it beside the
// value it holds), and which files the plug-in and the preset came from.
#pragma once

#include "host/hosted_effect.h"

#include <string>

namespace mistvale::tools {

using namespace formats::vst2;
using namespace host;

void printInfo(HostedEffect& effect, const std::string& pluginPath, const std::string& presetPath);

// The VST 2.4 category's name ("effect", "room effects", ...), or "unknown".
std::string categoryName(long category);
// The flags' names, comma-separated ("replacing, program chunks, double replacing").
std::string flagNames(unsigned flags);

}  // namespace mistvale::tools
