// The factory presets, wherever they are shipped: listed by the tool and rendered by name as
// their values render through our host; the built .fxp files as the plug-in saves them, loading
// to the same sound; the LV2 bundle's presets seen by lv2info and, applied through lilv's state
// functions, setting the preset's values on the plug-in's ports.
#include "product/factory_presets.h"
#include "tests/tool/tool_harness.h"

#include <cstdio>
#include <gtest/gtest.h>

#if MISTVALE_HAVE_LILV
#include <lilv/lilv.h>
#include <lv2/urid/urid.h>
#include <map>
#include <vector>
#endif

namespace mistvale::tests {

namespace {

std::string presetFile(const FactoryPreset& preset)
{
    return std::string(MISTVALE_PRESET_DIR) + "/" + preset.name + ".fxp";
}

Settings settingsOf(const FactoryPreset& preset)
{
    Settings s;
    s.values = preset.values;
    return s;
}

TEST(FactoryPresets, AreListedWithTheirDescriptionsAndValues)
{
    const ToolRun run = runTool({"--list-presets"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lineCount(run.out), 2u * kFactoryPresetCount);
    for (const FactoryPreset& preset : kFactoryPresets) {
        char line[160];
        std::snprintf(line, sizeof line, "%-10s %s\n", preset.name, preset.description);
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
    }
    EXPECT_NE(run.out.find("Replace 0.00, Derez 1.00, Filter 1.00, Wider 0.50, Dry/Wet 0.35"), std::string::npos);
}

// Between six and ten, each name one word and different from the others in any case.
TEST(FactoryPresets, AreASmallSetOfDistinctOneWordNames)
{
    EXPECT_GE(kFactoryPresetCount, 6);
    EXPECT_LE(kFactoryPresetCount, 10);
    for (const FactoryPreset& preset : kFactoryPresets) {
        EXPECT_EQ(factoryPreset(preset.name), &preset);
        for (const char* c = preset.name; *c; ++c) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(*c)));
    }
}

class EachFactoryPreset : public testing::TestWithParam<int> {};

// By name (in any case) and from its shipped .fxp file, a preset renders as its values do.
TEST_P(EachFactoryPreset, RendersByNameAndFromItsFileAsItsValues)
{
    const FactoryPreset& preset = kFactoryPresets[GetParam()];
    TempDir dir;
    const Audio in = testInput(4410, 44100, 2);
    writeFloatFile(dir / "dry.wav", in);
    const Audio expected = hostRender(in, 4410 + 2205, settingsOf(preset));
    std::string lower = preset.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& choice : {std::string(preset.name), lower, presetFile(preset)}) {
        SCOPED_TRACE(choice);
        const ToolRun run = runTool({"--preset", choice, "--tail", "0.05", dir / "dry.wav", dir / "wet.wav"});
        ASSERT_EQ(run.status, 0) << run.err;
        expectSameSamples(readAudio(dir / "wet.wav"), expected);
    }
    // The shipped file is the one the plug-in saves for these values, named after the preset (as a
    // saved preset is named after its file, or --preset-name).
    fs::create_directories(dir / "saved");
    const std::string saved = dir / "saved/" + preset.name + ".fxp";
    ToolRun run = runTool({"--preset", preset.name, "--save-preset", saved});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(slurp(saved) == slurp(presetFile(preset)));
    run = runTool({"--preset", preset.name, "--preset-name", preset.name, "--save-preset", dir / "other.fxp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(slurp(dir / "other.fxp") == slurp(presetFile(preset)));
    EXPECT_EQ(slurp(presetFile(preset)).substr(28, 28),
              std::string(preset.name).append(28 - std::strlen(preset.name), '\0'));
}

INSTANTIATE_TEST_SUITE_P(FactoryPresets, EachFactoryPreset, testing::Range(0, kFactoryPresetCount),
                         [](const testing::TestParamInfo<int>& info) { return kFactoryPresets[info.param].name; });

// ---- The LV2 bundle's presets ----

TEST(Lv2Presets, Lv2infoListsEveryPreset)
{
    if (std::system("command -v lv2info >/dev/null 2>&1") != 0) GTEST_SKIP() << "lv2info not found (lilv-utils)";
    const std::string command =
        "LV2_PATH='" + std::string(MISTVALE_LV2_BUNDLE_PARENT) + "' lv2info urn:quillforge:mistvale 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listed;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) listed.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    const auto presets = listed.find("Presets:");
    ASSERT_NE(presets, std::string::npos) << listed;
    const std::string section = listed.substr(presets, listed.find("Port 0:") - presets);
    for (const FactoryPreset& preset : kFactoryPresets)
        EXPECT_NE(section.find(std::string(" ") + preset.name + "\n"), std::string::npos) << preset.name;
}

#if MISTVALE_HAVE_LILV

// The URID map a host gives lilv: each URI its own number.
LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    auto& numbers = *static_cast<std::map<std::string, LV2_URID>*>(handle);
    return numbers.emplace(uri, static_cast<LV2_URID>(numbers.size() + 1)).first->second;
}

// The control ports' buffers, as a host connects them; lilv's restore writes through the callback.
struct PortValues {
    LilvWorld* world;
    const LilvPlugin* plugin;
    std::vector<float> buffers;
    int calls = 0;
};

void setPortValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t type)
{
    (void)type;
    auto& ports = *static_cast<PortValues*>(data);
    LilvNode* name = lilv_new_string(ports.world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(ports.plugin, name);
    lilv_node_free(name);
    if (port && size == sizeof(float)) {
        ports.buffers.at(lilv_port_get_index(ports.plugin, port)) = *static_cast<const float*>(value);
        ++ports.calls;
    }
}

TEST(Lv2Presets, ApplyingOneThroughLilvSetsItsValues)
{
    LilvWorld* world = lilv_world_new();
    const std::string bundle = std::string("file://") + MISTVALE_LV2_BUNDLE_PARENT + "/mistvale.lv2/";
    LilvNode* bundleNode = lilv_new_uri(world, bundle.c_str());
    lilv_world_load_bundle(world, bundleNode);
    LilvNode* uri = lilv_new_uri(world, "urn:quillforge:mistvale");
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    ASSERT_NE(plugin, nullptr);
    LilvNode* presetClass = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#Preset");
    LilvNodes* related = lilv_plugin_get_related(plugin, presetClass);
    EXPECT_EQ(lilv_nodes_size(related), static_cast<unsigned>(kFactoryPresetCount));

    std::map<std::string, LV2_URID> numbers;
    LV2_URID_Map map{&numbers, mapUri};
    for (const FactoryPreset& preset : kFactoryPresets) {
        SCOPED_TRACE(preset.name);
        std::string name = preset.name;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        LilvNode* node = lilv_new_uri(world, ("urn:quillforge:mistvale:preset:" + name).c_str());
        EXPECT_TRUE(lilv_nodes_contains(related, node));
        lilv_world_load_resource(world, node);
        LilvState* state = lilv_state_new_from_world(world, &map, node);
        ASSERT_NE(state, nullptr);
        EXPECT_STREQ(lilv_state_get_label(state), preset.name);
        PortValues ports{world, plugin, std::vector<float>(lilv_plugin_get_num_ports(plugin), -1.0f)};
        lilv_state_restore(state, nullptr, setPortValue, &ports, 0, nullptr);
        EXPECT_EQ(ports.calls, kParameterCount);
        for (int i = 0; i < kParameterCount; ++i) {
            LilvNode* symbol = lilv_new_string(world, kParameters[i].symbol);
            const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
            lilv_node_free(symbol);
            ASSERT_NE(port, nullptr) << kParameters[i].symbol;
            EXPECT_EQ(ports.buffers[lilv_port_get_index(plugin, port)], preset.values[i]) << kParameters[i].symbol;
        }
        lilv_state_free(state);
        lilv_node_free(node);
    }
    lilv_nodes_free(related);
    lilv_node_free(presetClass);
    lilv_node_free(uri);
    lilv_node_free(bundleNode);
    lilv_world_free(world);
}

#endif

}  // namespace

}  // namespace mistvale::tests
