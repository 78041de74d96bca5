// The built bundle as Debian's own LV2 tools see it: lv2info describes the ports of the
// parameter table, and lv2apply, a third-party host in a fresh process, renders a WAV file into
// exactly what the VST effect's float path gives on the same input, settings and noise seeds.
#include "tests/lv2/lv2_plugin_under_test.h"
#include "tests/support/audio_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mistvale::tests {

namespace {

constexpr int kRate = 48000;

std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a tool with LV2_PATH set; its standard output, or nothing if it failed.
bool runTool(const std::string& lv2Path, const std::vector<std::string>& command, std::string* output = nullptr)
{
    std::string line = "LV2_PATH=" + shellQuoted(lv2Path);
    for (const std::string& word : command) line += " " + shellQuoted(word);
    line += " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return false;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = pclose(pipe);
    if (output) *output = text;
    return status == 0;
}

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/mistvale-lv2-XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

std::string bundleFolder()
{
    return std::filesystem::path(MISTVALE_LV2_BINARY).parent_path().parent_path().string();
}

}  // namespace

// lv2apply runs the plug-in one frame per call, so this also holds the block-size invariance
// across two processes. Its first instance draws the noise seeds from the C runtime's unseeded
// generator, which starts as if seeded with 1.
TEST(Lv2Apply, RendersWhatTheVstFloatPathRenders)
{
    if (!*MISTVALE_LV2APPLY) GTEST_SKIP() << "lv2apply not found (apt-get install lilv-utils)";
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    Stereo<float> in = noise<float>(12000, 41, 0.6);
    append(in, impulse<float>(12000, 0.8, -0.5));
    append(in, Stereo<float>(24000));  // silence: the input guard and the dither draw noise
    std::string error;
    ASSERT_TRUE(writeAudioFile(folder.path + "/in.wav", stereoFile(in, kRate), error)) << error;

    const struct {
        const char* name;
        std::map<int, float> changed;  // parameter index to value; the rest keep their defaults
    } cases[] = {
        {"defaults", {}},
        {"wider 0.5, dry/wet 0.3", {{3, 0.5f}, {4, 0.3f}}},
        {"every control", {{0, 0.85f}, {1, 0.4f}, {2, 0.65f}, {3, 0.25f}, {4, 0.7f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> command = {MISTVALE_LV2APPLY, "-i", folder.path + "/in.wav", "-o",
                                            folder.path + "/out.wav"};
        ParameterValues values{};
        for (int i = 0; i < kParameterCount; ++i) {
            values[i] = c.changed.count(i) ? c.changed.at(i) : kParameters[i].defaultValue;
            std::ostringstream text;
            text.precision(9);
            text << values[i];
            if (c.changed.count(i)) command.insert(command.end(), {"-c", kParameters[i].symbol, text.str()});
        }
        command.push_back(kPluginUri);
        ASSERT_TRUE(runTool(bundleFolder(), command));
        AudioFile out;
        ASSERT_TRUE(readAudioFile(folder.path + "/out.wav", out, error)) << error;
        ASSERT_EQ(out.rate, kRate);
        ASSERT_EQ(out.channels, 2);
        const Stereo<float> rendered = stereoFloats(out);
        ASSERT_EQ(rendered.frames(), in.frames());

        EXPECT_TRUE(sameBits(rendered, vstFloatPath(1, kRate, values, in, 512)));
    }
}

// Each "Port N:" block of lv2info's report, by its lines' labels.
using PortReport = std::map<std::string, std::string>;

std::vector<PortReport> portReports(const std::string& report)
{
    std::vector<PortReport> ports;
    std::istringstream lines(report);
    std::string line, label;
    while (std::getline(lines, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        line = line.substr(start);
        if (line.rfind("Port ", 0) == 0) {
            ports.emplace_back();
            continue;
        }
        // "Label:  value", or a further value of the label above (a URI has no ": " in it).
        const auto colon = line.find(": ");
        std::string value = line;
        if (colon != std::string::npos) {
            label = line.substr(0, colon);
            value = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        if (!ports.empty()) ports.back()[label] += (ports.back().count(label) ? " " : "") + value;
    }
    return ports;
}

std::string sixDecimals(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// With lv2-dev's core.lv2 bundle beside ours, so that lilv knows lv2:ReverbPlugin; through
// links in a folder of their own, so that no installed copy of the plug-in can answer instead.
TEST(Lv2Info, ShowsNinePortsWithTheTableSymbolsRangesAndDefaults)
{
    if (!*MISTVALE_LV2INFO) GTEST_SKIP() << "lv2info not found (apt-get install lilv-utils)";
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::filesystem::create_directory_symlink(bundleFolder() + "/mistvale.lv2", folder.path + "/mistvale.lv2");
    std::filesystem::create_directory_symlink("/usr/lib/lv2/core.lv2", folder.path + "/core.lv2");
    std::string report;
    ASSERT_TRUE(runTool(folder.path, {MISTVALE_LV2INFO, kPluginUri}, &report));
    EXPECT_NE(report.find("Name:              Mistvale\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Class:             Reverb Plugin\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Author:            quillforge\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Has latency:       no\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Bundle:            file://" + folder.path + "/mistvale.lv2/\n"), std::string::npos)
        << report;

    const std::vector<PortReport> ports = portReports(report.substr(report.find("Port 0:")));
    ASSERT_EQ(ports.size(), kPortCount) << report;
    const std::string lv2 = "http://lv2plug.in/ns/lv2core#";
    for (std::uint32_t index = 0; index < kPortCount; ++index) {
        SCOPED_TRACE("port " + std::to_string(index));
        const PortReport& port = ports[index];
        const std::string& type = port.at("Type");
        if (index < kAudioPortCount) {
            const AudioPortInfo& audio = kAudioPorts[index];
            EXPECT_NE(type.find(lv2 + "AudioPort"), std::string::npos);
            EXPECT_NE(type.find(lv2 + (audio.isInput ? "InputPort" : "OutputPort")), std::string::npos);
            EXPECT_EQ(port.at("Symbol"), audio.symbol);
            EXPECT_EQ(port.count("Default"), 0u);
        } else {
            const Parameter& parameter = kParameters[index - kFirstControlPort];
            EXPECT_NE(type.find(lv2 + "ControlPort"), std::string::npos);
            EXPECT_NE(type.find(lv2 + "InputPort"), std::string::npos);
            EXPECT_EQ(port.at("Symbol"), parameter.symbol);
            EXPECT_EQ(port.at("Name"), parameter.name);
            EXPECT_EQ(port.at("Minimum"), sixDecimals(parameter.minimum));
            EXPECT_EQ(port.at("Maximum"), sixDecimals(parameter.maximum));
            EXPECT_EQ(port.at("Default"), sixDecimals(parameter.defaultValue));
        }
    }
}

}  // namespace mistvale::tests
