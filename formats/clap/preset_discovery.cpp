// The factory presets as a CLAP host's indexer finds them, with no instance and no host record.
// Each factory preset has a provider of its own, whose one location is the plug-in itself (kind
// PLUGIN, no path, factory content) and holds that preset, its name as its load key. One
// provider holding them all would be the plainer form, but clap-validator 0.4.1's metadata
// receiver locks itself up at the second preset of one location (its begin_preset holds a lock
// that the flush of the preset before takes again), and a host cannot tell two PLUGIN locations
// of one provider apart: so one preset per provider, which every host reads alike. Each create
// makes a provider of its own, which the host frees with destroy; nothing else is shared, so
// every function is safe on any thread.
#include "formats/clap/preset_discovery.h"

#include "formats/clap/descriptor.h"
#include "formats/common/factory_programs.h"
#include "product/identity.h"

#include <array>
#include <cstring>
#include <new>

namespace mistvale::formats::clap {

namespace {

constexpr const char kIdPrefix[] = "quillforge.mistvale.preset.";
constexpr const char kNamePrefix[] = "Mistvale ";
constexpr std::size_t kTextSize = 64;

// A provider's id and name: the prefix, then the preset's name (in lower case for the id).
struct ProviderTexts {
    char id[kTextSize] = {};
    char name[kTextSize] = {};
};

constexpr void appendText(char* out, std::size_t& at, const char* text, bool lowerCase)
{
    for (; *text && at + 1 < kTextSize; ++text) {
        const char c = *text;
        out[at++] = lowerCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
}

constexpr std::array<ProviderTexts, kFactoryProgramCount> providerTexts()
{
    std::array<ProviderTexts, kFactoryProgramCount> texts{};
    for (int i = 0; i < kFactoryProgramCount; ++i) {
        std::size_t id = 0, name = 0;
        appendText(texts[i].id, id, kIdPrefix, false);
        appendText(texts[i].id, id, kFactoryPresets[i].name, true);
        appendText(texts[i].name, name, kNamePrefix, false);
        appendText(texts[i].name, name, kFactoryPresets[i].name, false);
    }
    return texts;
}

constexpr std::array<ProviderTexts, kFactoryProgramCount> kTexts = providerTexts();

constexpr std::array<clap_preset_discovery_provider_descriptor, kFactoryProgramCount> providerDescriptors()
{
    std::array<clap_preset_discovery_provider_descriptor, kFactoryProgramCount> descriptors{};
    for (int i = 0; i < kFactoryProgramCount; ++i)
        descriptors[i] = {CLAP_VERSION, kTexts[i].id, kTexts[i].name, kVendorName};
    return descriptors;
}

constexpr std::array<clap_preset_discovery_provider_descriptor, kFactoryProgramCount> kDescriptors =
    providerDescriptors();

struct Provider {
    clap_preset_discovery_provider record;
    const clap_preset_discovery_indexer* indexer;
    int preset;  // the factory preset it provides
};

// The provider behind a record, if it is one of ours.
Provider* providerOf(const clap_preset_discovery_provider* provider)
{
    if (!provider || !provider->provider_data) return nullptr;
    auto* own = static_cast<Provider*>(provider->provider_data);
    return &own->record == provider ? own : nullptr;
}

bool CLAP_ABI init(const clap_preset_discovery_provider* provider)
{
    Provider* own = providerOf(provider);
    if (!own || !own->indexer->declare_location) return false;
    const clap_preset_discovery_location location = {CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, kFactoryLocationName,
                                                     CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
    // A host that turns the location down simply finds no preset there.
    own->indexer->declare_location(own->indexer, &location);
    return true;
}

void CLAP_ABI destroy(const clap_preset_discovery_provider* provider)
{
    Provider* own = providerOf(provider);
    if (!own) return;
    own->record.provider_data = nullptr;  // a record used after this is refused, not followed
    delete own;
}

bool CLAP_ABI getMetadata(const clap_preset_discovery_provider* provider, std::uint32_t kind, const char* location,
                          const clap_preset_discovery_metadata_receiver* receiver)
{
    Provider* own = providerOf(provider);
    if (!own || kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || location || !receiver || !receiver->begin_preset ||
        !receiver->add_plugin_id)
        return false;
    const FactoryPreset& preset = *factoryProgram(own->preset);
    const clap_universal_plugin_id plugin = {"clap", kClapPluginId};
    if (receiver->begin_preset(receiver, preset.name, preset.name)) {
        receiver->add_plugin_id(receiver, &plugin);
        if (receiver->set_description) receiver->set_description(receiver, preset.description);
    }
    return true;
}

const void* CLAP_ABI getExtension(const clap_preset_discovery_provider*, const char*)
{
    return nullptr;
}

std::uint32_t CLAP_ABI count(const clap_preset_discovery_factory* factory)
{
    return factory == &kPresetDiscoveryFactory ? static_cast<std::uint32_t>(kFactoryProgramCount) : 0;
}

const clap_preset_discovery_provider_descriptor* CLAP_ABI descriptor(const clap_preset_discovery_factory* factory,
                                                                     std::uint32_t index)
{
    if (factory != &kPresetDiscoveryFactory || index >= static_cast<std::uint32_t>(kFactoryProgramCount))
        return nullptr;
    return &kDescriptors[index];
}

// Calls nothing of the indexer's: the declarations come in init.
const clap_preset_discovery_provider* CLAP_ABI create(const clap_preset_discovery_factory* factory,
                                                      const clap_preset_discovery_indexer* indexer,
                                                      const char* providerId)
{
    if (factory != &kPresetDiscoveryFactory || !indexer || !clapVersionIsCompatible(indexer->clap_version) ||
        !providerId)
        return nullptr;
    for (int i = 0; i < kFactoryProgramCount; ++i) {
        if (std::strcmp(providerId, kDescriptors[i].id) != 0) continue;
        auto* own = new (std::nothrow)
            Provider{{&kDescriptors[i], nullptr, init, destroy, getMetadata, getExtension}, indexer, i};
        if (!own) return nullptr;
        own->record.provider_data = own;
        return &own->record;
    }
    return nullptr;
}

}  // namespace

const clap_preset_discovery_factory kPresetDiscoveryFactory = {count, descriptor, create};

}  // namespace mistvale::formats::clap
