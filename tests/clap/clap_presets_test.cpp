// The factory presets as a CLAP host finds and loads them: the preset-discovery factory crawled
// by our indexer as a host crawls it (one provider per preset, each declaring the plug-in itself
// as a location of factory content, reporting its preset there under its name as the load key),
// and the preset-load extension that loads one, sounding as the VST 2.4 plug-in given the
// preset's values, and telling the host.
#include "host/clap_preset_indexer.h"
#include "product/factory_presets.h"
#include "tests/clap/clap_plugin_under_test.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace mistvale::tests {

namespace {

const clap_preset_discovery_factory& discovery()
{
    const clap_preset_discovery_factory* factory = mistvaleClap().presetDiscoveryFactory();
    EXPECT_NE(factory, nullptr);
    return *factory;
}

std::string lowerCase(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

TEST(ClapPresetDiscovery, EveryFactoryPresetIsFoundInThePluginItself)
{
    PresetIndexer indexer;
    const std::vector<CrawledProvider> providers = indexer.crawl(discovery());
    EXPECT_TRUE(indexer.misuse.empty()) << indexer.misuse.front();
    ASSERT_EQ(providers.size(), static_cast<std::size_t>(kFactoryPresetCount));
    std::set<std::string> ids;
    for (int i = 0; i < kFactoryPresetCount; ++i) {
        const CrawledProvider& provider = providers[static_cast<std::size_t>(i)];
        const FactoryPreset& preset = kFactoryPresets[i];
        SCOPED_TRACE(preset.name);
        EXPECT_EQ(provider.id, "quillforge.mistvale.preset." + lowerCase(preset.name));
        EXPECT_EQ(provider.name, std::string("Mistvale ") + preset.name);
        EXPECT_EQ(provider.vendor, "quillforge");
        EXPECT_TRUE(ids.insert(provider.id).second);
        EXPECT_TRUE(provider.created);
        EXPECT_TRUE(provider.descriptorMatches);
        EXPECT_TRUE(provider.initialised);
        ASSERT_EQ(provider.locations.size(), 1u);
        const DeclaredLocation& location = provider.locations[0];
        EXPECT_EQ(location.kind, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
        EXPECT_FALSE(location.hasPath);
        EXPECT_EQ(location.flags, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        EXPECT_EQ(location.name, "Factory presets");
        EXPECT_EQ(provider.metadataAnswers, std::vector<bool>{true});
        ASSERT_EQ(provider.presets.size(), 1u);
        const ReportedPreset& reported = provider.presets[0];
        EXPECT_EQ(reported.name, preset.name);
        EXPECT_EQ(reported.loadKey, preset.name);
        EXPECT_EQ(reported.description, preset.description);
        EXPECT_EQ(reported.pluginIds,
                  (std::vector<std::pair<std::string, std::string>>{{"clap", "quillforge.mistvale"}}));
        EXPECT_FALSE(reported.flagsSet);  // the location's flags hold
    }
}

// What a host can get wrong: unknown ids and indices, a null indexer, another location kind, a
// path where there is none, a receiver that wants no more presets. Nothing is made, nothing
// reported where nothing should be.
TEST(ClapPresetDiscovery, WhatTheHostGetsWrongIsRefused)
{
    const clap_preset_discovery_factory& f = discovery();
    PresetIndexer indexer;
    EXPECT_EQ(f.get_descriptor(&f, static_cast<std::uint32_t>(kFactoryPresetCount)), nullptr);
    EXPECT_EQ(f.get_descriptor(&f, 0xffffffffu), nullptr);
    for (const char* id : {"quillforge.mistvale.preset.", "quillforge.mistvale.preset.Hall", "quillforge.mistvale", ""})
        EXPECT_EQ(f.create(&f, indexer.record(), id), nullptr) << id;
    const char* hall = "quillforge.mistvale.preset.hall";
    EXPECT_EQ(f.create(&f, indexer.record(), nullptr), nullptr);
    EXPECT_EQ(f.create(&f, nullptr, hall), nullptr);
    clap_preset_discovery_indexer old = *indexer.record();
    old.clap_version = {0, 9, 0};
    EXPECT_EQ(f.create(&f, &old, hall), nullptr);

    const clap_preset_discovery_provider* provider = f.create(&f, indexer.record(), hall);
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(indexer.locations.empty());  // nothing declared before init
    indexer.declaring = true;
    ASSERT_TRUE(provider->init(provider));
    indexer.declaring = false;
    EXPECT_EQ(provider->get_extension(provider, "clap.preset-discovery-something"), nullptr);
    const clap_preset_discovery_metadata_receiver* receiver = indexer.receiver();
    EXPECT_FALSE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp", receiver));
    EXPECT_FALSE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr, receiver));
    EXPECT_FALSE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "", receiver));
    EXPECT_FALSE(provider->get_metadata(provider, 7, nullptr, receiver));
    EXPECT_FALSE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr));
    EXPECT_TRUE(indexer.presets.empty());
    indexer.acceptPresets = false;
    EXPECT_TRUE(provider->get_metadata(provider, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, receiver));
    ASSERT_EQ(indexer.presets.size(), 1u);
    EXPECT_TRUE(indexer.presets[0].pluginIds.empty()) << "nothing more after a refused begin_preset";
    EXPECT_TRUE(indexer.misuse.empty());

    clap_preset_discovery_provider foreign = *provider;  // the functions, but another record
    EXPECT_FALSE(provider->init(&foreign));
    EXPECT_FALSE(provider->get_metadata(&foreign, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, receiver));
    provider->destroy(&foreign);
    provider->destroy(provider);
}

// Each preset as the host loads it from what discovery gave: its values, and the sound of the
// VST 2.4 plug-in given them; the host hears that it is loaded, then rescans the values.
TEST(ClapPresetLoad, EachFactoryPresetLoadsAsDiscoveryFoundIt)
{
    const Stereo<float> in = noise<float>(4096, 19);
    for (const FactoryPreset& preset : kFactoryPresets) {
        SCOPED_TRACE(preset.name);
        for (bool active : {false, true}) {
            ClapHost host;
            mistvaleClap();
            reseedRuntime(61);
            auto instance = newClapInstance(host);
            if (active) {
                ASSERT_TRUE(instance->start(44100));
            }
            const auto* load = instance->extension<clap_plugin_preset_load>(CLAP_EXT_PRESET_LOAD);
            ASSERT_NE(load, nullptr);
            ASSERT_TRUE(
                load->from_location(instance->plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, preset.name));
            for (int i = 0; i < kParameterCount; ++i)
                EXPECT_EQ(instance->parameterValue(static_cast<clap_id>(i)),
                          preset.values[static_cast<std::size_t>(i)]);
            EXPECT_EQ(host.presetsLoaded.calls, 1);
            EXPECT_EQ(host.presetsLoaded.kind, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
            EXPECT_EQ(host.presetsLoaded.location, "<null>");
            EXPECT_EQ(host.presetsLoaded.loadKey, preset.name);
            EXPECT_EQ(host.presetsLoaded.valueRescansBefore, 0);
            EXPECT_EQ(host.valueRescans.load(), 1);
            EXPECT_EQ(host.presetErrors.calls, 0);
            if (!active) {
                ASSERT_TRUE(instance->start(44100));
            }
            EXPECT_TRUE(sameBits(runClap(*instance, in), runVst(61, 44100, preset.values, in)));
        }
    }
}

// A location or key that names no factory preset: false, the host told why (no error of the
// system's), and nothing changed. A host without the preset-load extension still gets its load.
TEST(ClapPresetLoad, WhatNamesNoPresetIsRefusedAndTheHostTold)
{
    const struct {
        const char* name;
        std::uint32_t kind;
        const char* location;
        const char* key;
    } cases[] = {
        {"an unknown name", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Cave"},
        {"another case", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "hall"},
        {"no key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr},
        {"an empty key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, ""},
        {"a file", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/Hall.fxp", nullptr},
        {"a file with the key", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/presets", "Hall"},
        {"a path for the plug-in", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "/tmp", "Hall"},
        {"an unknown kind", 9, nullptr, "Hall"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClapHost host;
        auto instance = newClapInstance(host);
        const auto* load = instance->extension<clap_plugin_preset_load>(CLAP_EXT_PRESET_LOAD);
        EXPECT_FALSE(load->from_location(instance->plugin(), c.kind, c.location, c.key));
        EXPECT_EQ(host.presetErrors.calls, 1);
        EXPECT_EQ(host.presetErrors.kind, c.kind);
        EXPECT_EQ(host.presetErrors.location, c.location ? c.location : "<null>");
        EXPECT_EQ(host.presetErrors.loadKey, c.key ? c.key : "<null>");
        EXPECT_EQ(host.presetErrors.osError, 0);
        EXPECT_FALSE(host.presetErrors.message.empty());
        EXPECT_EQ(host.presetsLoaded.calls, 0);
        EXPECT_EQ(host.valueRescans.load(), 0);
        for (int i = 0; i < kParameterCount; ++i)
            EXPECT_EQ(instance->parameterValue(static_cast<clap_id>(i)), kParameters[i].defaultValue);
    }

    ClapHost::Offers offers;
    offers.presetLoad = false;
    ClapHost without(offers);
    auto instance = newClapInstance(without);
    const auto* load = instance->extension<clap_plugin_preset_load>(CLAP_EXT_PRESET_LOAD);
    EXPECT_TRUE(load->from_location(instance->plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Vault"));
    EXPECT_EQ(instance->parameterValue(1), 0.5);
    EXPECT_FALSE(load->from_location(instance->plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Cave"));

    // Only on the main thread, and only for a record of ours.
    ClapHost::Offers checked;
    checked.threadCheck = true;
    ClapHost threads(checked);
    auto other = newClapInstance(threads);
    threads.onMainThread = false;
    EXPECT_FALSE(load->from_location(other->plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Vault"));
    threads.onMainThread = true;
    EXPECT_EQ(other->parameterValue(1), 1.0);
    EXPECT_FALSE(load->from_location(nullptr, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Vault"));
}

}  // namespace mistvale::tests
