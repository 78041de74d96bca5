// mistvale-render's command line: the options (CLI11), their help, whether they fit together and
// the numbers they take. Every complaint is a usage error (exit status 2) in one line.
#pragma once

#include "dsp/parameters.h"

#include <optional>
#include <string>
#include <vector>

namespace mistvale::tools {

struct Settings {
    std::optional<std::string> plugin;
    bool info = false;
    bool version = false;
    bool listPresets = false;
    std::optional<std::string> signal;
    std::optional<std::string> seconds;
    std::optional<std::string> rate;
    bool impulse = false;
    std::optional<std::string> plot;
    std::optional<std::string> savePreset;
    std::optional<std::string> presetName;
    std::optional<std::string> preset;
    std::optional<std::string> parameters[kParameterCount];
    std::string precision = "32";
    std::optional<std::string> bits;
    std::optional<std::string> dither;
    std::optional<std::string> type;
    std::string block = "512";
    std::optional<std::string> tail;
    std::optional<std::string> gain;
    bool normalize = false;
    std::optional<std::string> peak;
    std::optional<std::string> outputDir;
    std::optional<std::string> suffix;
    std::optional<std::string> manifest;
    std::optional<std::string> shard;
    std::optional<std::string> jobs;
    std::optional<std::string> report;
    std::optional<std::string> analyze;
    std::optional<std::string> channels;
    std::optional<std::string> processRate;
    bool quiet = false;
    bool bypass = false;
    std::vector<std::string> files;
};

// Parses the command line into `s`; the exit status for --help (0), else -1.
int parseCommandLine(int argc, char** argv, Settings& s);

// Whether the options fit together and with the files given.
void checkCombination(const Settings& s);

// The option of a parameter: its symbol with dashes ("--dry-wet").
std::string optionName(const Parameter& p);

// `text` as a number (within `low` to `high`; a whole one), for `option`'s messages.
double number(const std::string& option, const std::string& text);
double numberWithin(const std::string& option, const std::string& text, double low, double high);
long wholeWithin(const std::string& option, const std::string& text, long low, long high);

}  // namespace mistvale::tools
