// What a CLAP host sees before any audio: the entry record, the factory and its one descriptor,
// the instance's record and the extensions it offers, the stages of its life, and the thread
// each call must come on. The literal figures are the interface's and the product's.
#include "formats/clap/clap_extensions.h"
#include "formats/clap/clap_presets.h"
#include "tests/clap/clap_plugin_under_test.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace mistvale::tests {

namespace {

// Checks the plug-in's CLAP surface through the raw C records, as a host would use them: from the
// entry to the factory, from the factory to a descriptor and an instance, and from the instance to
// its extensions. Some tests use an instance from the harness; those about creation and early
// stages call create_plugin themselves and must destroy the result. The last test flips the host's
// thread flags to show which calls are refused on which thread.
const clap_plugin_factory& factory()
{
    const clap_plugin_factory* f = mistvaleClap().factory();
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_NE(f, nullptr);
    return *f;
}

}  // namespace

TEST(ClapEntry, VersionOneWithThePluginAndThePresetDiscoveryFactories)
{
    const clap_plugin_entry& entry = mistvaleClap().entry();
    EXPECT_EQ(entry.clap_version.major, 1u);
    EXPECT_EQ(entry.clap_version.minor, 2u);
    const void* plugins = entry.get_factory("clap.plugin-factory");
    const void* presets = entry.get_factory("clap.preset-discovery-factory/2");
    EXPECT_NE(plugins, nullptr);
    EXPECT_NE(presets, nullptr);
    EXPECT_NE(presets, plugins);
    EXPECT_EQ(entry.get_factory("clap.preset-discovery-factory/draft-2"), presets);  // the last draft's id
    // Near misses: another version, another factory, an empty id, a bare prefix and a trailing
    // blank. An id has to match as a whole.
    for (const char* other : {"clap.preset-discovery-factory/1", "clap.plugin-invalidation-factory/1", "", "clap",
                              "clap.preset-discovery-factory/2 "})
        EXPECT_EQ(entry.get_factory(other), nullptr) << other;
    EXPECT_EQ(entry.get_factory(nullptr), nullptr);
}

TEST(ClapEntry, InitAndDeinitMayComeMoreThanOnce)
{
    // Two inits are matched by two deinits, so the entry ends as it was found and must still be
    // able to create an instance. The null path shows that init does not depend on being told
    // where the plug-in lies.
    const clap_plugin_entry& entry = mistvaleClap().entry();
    EXPECT_TRUE(entry.init(MISTVALE_CLAP_PATH));
    EXPECT_TRUE(entry.init(nullptr));
    entry.deinit();
    entry.deinit();
    ClapHost host;
    EXPECT_NE(newClapInstance(host), nullptr);
}

TEST(ClapFactory, OneDescriptorWithTheStableIdNamesVersionAndFeatures)
{
    const clap_plugin_factory& f = factory();
    ASSERT_EQ(f.get_plugin_count(&f), 1u);
    const clap_plugin_descriptor* d = f.get_plugin_descriptor(&f, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_STREQ(d->id, "quillforge.mistvale");
    EXPECT_STREQ(d->name, "Mistvale");
    EXPECT_STREQ(d->vendor, "quillforge");
    EXPECT_STREQ(d->version, "1.0.0");
    // These texts are free to change, but a host may read them without a check, so none may be
    // null.
    for (const char* text : {d->url, d->manual_url, d->support_url, d->description}) EXPECT_NE(text, nullptr);
    std::vector<std::string> features;
    // The feature list has no count and ends at a null pointer. The loop's f hides the factory of
    // the same name.
    for (const char* const* f = d->features; *f; ++f) features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "reverb", "stereo"}));
    // With one descriptor, index 1 is the first past the end; 0xffffffff would turn into -1 in a
    // signed comparison and slip under an upper bound.
    EXPECT_EQ(f.get_plugin_descriptor(&f, 1), nullptr);
    EXPECT_EQ(f.get_plugin_descriptor(&f, 0xffffffffu), nullptr);
}

TEST(ClapFactory, CreatesOnlyItsOwnIdForACompatibleHostWithoutCallingIt)
{
    const clap_plugin_factory& f = factory();
    ClapHost host;
    for (const char* id : {"quillforge.mistvale2", "quillforge", "", "Mistvale"})
        EXPECT_EQ(f.create_plugin(&f, host.record(), id), nullptr) << id;
    EXPECT_EQ(f.create_plugin(&f, host.record(), nullptr), nullptr);
    EXPECT_EQ(f.create_plugin(&f, nullptr, "quillforge.mistvale"), nullptr);
    // A copy of a host that is otherwise accepted, so the version alone can be the reason for the
    // refusal.
    clap_host old = *host.record();
    old.clap_version = {0, 9, 0};
    EXPECT_EQ(f.create_plugin(&f, &old, "quillforge.mistvale"), nullptr);

    const clap_plugin* plugin = f.create_plugin(&f, host.record(), "quillforge.mistvale");
    ASSERT_NE(plugin, nullptr);
    // CLAP lets a plug-in query the host's extensions from init on, not during create_plugin, so
    // the count must still be zero here.
    EXPECT_EQ(host.extensionQueries.load(), 0);
    // The same pointer, not just equal contents: the instance refers to the factory's own
    // descriptor.
    EXPECT_EQ(plugin->desc, f.get_plugin_descriptor(&f, 0));
    EXPECT_TRUE(plugin->init(plugin));
    EXPECT_FALSE(plugin->init(plugin));  // once only
    plugin->destroy(plugin);
}

TEST(ClapPlugin, OffersAudioPortsParamsStateLatencyTailAndPresetLoadOnly)
{
    ClapHost host;
    auto instance = newClapInstance(host);
    for (const char* id :
         {"clap.audio-ports", "clap.params", "clap.state", "clap.latency", "clap.tail", "clap.preset-load/2"})
        EXPECT_NE(instance->extension<void>(id), nullptr) << id;
    // The draft id is an alias, answered with the very same record.
    EXPECT_EQ(instance->extension<void>("clap.preset-load.draft/2"), instance->extension<void>("clap.preset-load/2"));
    for (const char* id : {"clap.gui", "clap.note-ports", "clap.render", "clap.params.", "", "clap.state-context/2"})
        EXPECT_EQ(instance->extension<void>(id), nullptr) << id;
    EXPECT_EQ(instance->extension<void>(nullptr), nullptr);
}

// Each record the sheet gives, at its size on this target (the headers' static_asserts hold the
// offsets; these show the figures in the test log of every target).
TEST(ClapPlugin, RecordsHaveTheInterfacesSizesOnThisTarget)
{
    // Pointer width decides most sizes. The entry, for example, is 12 bytes of version and three
    // pointers: 12 + 4 of padding + 24 = 40 with 8-byte pointers, 12 + 12 = 24 with 4-byte ones.
    const bool k64 = sizeof(void*) == 8;
    EXPECT_EQ(sizeof(clap_plugin_entry), k64 ? 40u : 24u);
    EXPECT_EQ(sizeof(clap_plugin_descriptor), k64 ? 88u : 48u);
    EXPECT_EQ(sizeof(clap_plugin), k64 ? 96u : 48u);
    EXPECT_EQ(sizeof(clap_host), k64 ? 88u : 48u);
    EXPECT_EQ(sizeof(clap_process), k64 ? 64u : 40u);
    EXPECT_EQ(sizeof(clap_audio_buffer), k64 ? 32u : 24u);
    EXPECT_EQ(sizeof(clap_event_param_value), k64 ? 56u : 48u);
    EXPECT_EQ(sizeof(clap_audio_port_info), k64 ? 288u : 276u);
    EXPECT_EQ(sizeof(clap_param_info), 1320u);
    // With 8-byte pointers the fields before it take 4 + 4 + 8 + 256 + 1024 = 1296 bytes, and
    // three doubles bring the record to 1320.
    EXPECT_EQ(offsetof(clap_param_info, min_value), 1296u);
    EXPECT_EQ(sizeof(clap_preset_discovery_factory), k64 ? 24u : 12u);
    EXPECT_EQ(sizeof(clap_preset_discovery_provider), k64 ? 48u : 24u);
    EXPECT_EQ(sizeof(clap_preset_discovery_indexer), k64 ? 88u : 48u);
    EXPECT_EQ(sizeof(clap_preset_discovery_metadata_receiver), k64 ? 88u : 44u);
    EXPECT_EQ(sizeof(clap_preset_discovery_location), k64 ? 32u : 16u);
    EXPECT_EQ(sizeof(clap_preset_discovery_soundpack), k64 ? 64u : 40u);
    EXPECT_EQ(offsetof(clap_preset_discovery_soundpack, release_timestamp), k64 ? 56u : 32u);
    EXPECT_EQ(sizeof(clap_host_preset_load), k64 ? 16u : 8u);
}

// The stages: init, activate (main), start processing (audio); out of order, refused.
TEST(ClapPlugin, CallsOutOfOrderAreRefused)
{
    ClapHost host;
    const clap_plugin_factory& f = factory();
    // Created directly, because the first calls have to come before init.
    const clap_plugin* plugin = f.create_plugin(&f, host.record(), "quillforge.mistvale");
    ASSERT_NE(plugin, nullptr);
    EXPECT_FALSE(plugin->activate(plugin, 48000, 1, 512));  // before init
    EXPECT_FALSE(plugin->start_processing(plugin));
    ASSERT_TRUE(plugin->init(plugin));
    EXPECT_FALSE(plugin->start_processing(plugin));  // before activate
    // These two return nothing, so the proof that they did no harm at the wrong stage is that
    // activate succeeds next.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    EXPECT_TRUE(plugin->activate(plugin, 48000, 1, 512));
    EXPECT_FALSE(plugin->activate(plugin, 48000, 1, 512));  // twice
    EXPECT_TRUE(plugin->start_processing(plugin));
    EXPECT_FALSE(plugin->start_processing(plugin));
    plugin->deactivate(plugin);  // while processing: refused, the stage stays
    // Had the deactivate above been obeyed, this would succeed.
    EXPECT_FALSE(plugin->activate(plugin, 44100, 1, 512));
    plugin->stop_processing(plugin);
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->deactivate(plugin);
    // Tried while inactive, so that the rate is the only reason to refuse. The activation after
    // the loop shows that no refused rate left the plug-in half activated.
    for (double rate : {0.0, -48000.0, 1e300, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(plugin->activate(plugin, rate, 1, 512)) << rate;
    EXPECT_TRUE(plugin->activate(plugin, 96000, 32, 0));  // no largest block: one frame set aside, longer in pieces
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

TEST(ClapThreads, EachCallIsRefusedOnAThreadItMayNotComeOn)
{
    ClapHost::Offers offers;
    // Set before the instance exists, so that the thread check is on offer from its creation on.
    offers.threadCheck = true;
    ClapHost host(offers);
    auto instance = newClapInstance(host);
    const clap_plugin* p = instance->plugin();
    const clap_plugin_params& params = instance->params();
    MemoryOStream out;
    clap_param_info info;
    double value = 0;

    host.onMainThread = false;  // the audio thread, say
    EXPECT_EQ(params.count(p), 0u);
    EXPECT_FALSE(params.get_info(p, 0, &info));
    EXPECT_FALSE(params.get_value(p, 0, &value));
    EXPECT_FALSE(instance->state().save(p, out.stream()));
    EXPECT_EQ(instance->audioPorts().count(p, true), 0u);
    EXPECT_FALSE(instance->activate(48000));
    host.onMainThread = true;
    host.onAudioThread = false;
    // The five parameters and the bypass. Main-thread calls go by the main-thread flag alone,
    // whatever the audio flag says.
    EXPECT_EQ(params.count(p), 6u);
    ASSERT_TRUE(instance->activate(48000));
    EXPECT_FALSE(instance->startProcessing());
    host.onAudioThread = true;
    ASSERT_TRUE(instance->startProcessing());

    float l[16] = {}, r[16] = {};
    // The same arrays serve as input and output, so the block is processed in place.
    float* io[] = {l, r};
    host.onAudioThread = false;
    std::fill(l, l + 16, 7.0f);
    EXPECT_EQ(instance->process<float>(io, io, 16), CLAP_PROCESS_ERROR);
    EXPECT_EQ(l[15], 7.0f);  // untouched
    host.onAudioThread = true;
    EXPECT_EQ(instance->process<float>(io, io, 16), CLAP_PROCESS_CONTINUE);
    // The save refused above must not have written a single piece to the stream.
    EXPECT_EQ(out.calls, 0);
}

}  // namespace mistvale::tests
