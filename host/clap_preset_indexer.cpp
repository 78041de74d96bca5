/*
 * Plays the host's side of CLAP preset discovery and records what the providers say. The
 * constructor fills two C records, the indexer and the metadata receiver, whose callbacks find
 * their way back to the object through a data pointer. crawl then takes the providers one at a
 * time: declarations made in init gather in `locations`, and each location is handed to
 * get_metadata, whose reports gather in `presets`. Both lists are emptied for the next provider,
 * while `misuse` keeps growing over the whole crawl and any later one.
 */
#include "host/clap_preset_indexer.h"

#include <cstring>

namespace mistvale::host {

namespace {

// Building a std::string from a null pointer is undefined, so a null becomes a visible marker
// instead.
std::string textOf(const char* text)
{
    return text ? text : "<null>";
}

}  // namespace

PresetIndexer& PresetIndexer::of(const clap_preset_discovery_indexer* indexer)
{
    // The constructor stores `this` in the data pointer, so the object must stay at its address;
    // that is why copying is deleted.
    return *static_cast<PresetIndexer*>(indexer->indexer_data);
}

PresetIndexer& PresetIndexer::of(const clap_preset_discovery_metadata_receiver* receiver)
{
    return *static_cast<PresetIndexer*>(receiver->receiver_data);
}

// Metadata calls carry no preset of their own and belong to the latest begin_preset. The pointer
// returned is good only until `presets` next changes, so callers use it at once.
ReportedPreset* PresetIndexer::current(const char* call)
{
    if (presets.empty()) {
        misuse.push_back(std::string(call) + " before any begin_preset");
        return nullptr;
    }
    return &presets.back();
}

PresetIndexer::PresetIndexer()
{
    indexer.clap_version = CLAP_VERSION;
    indexer.name = "Mistvale test indexer";
    indexer.vendor = "quillforge";
    indexer.url = "";
    indexer.version = "1.0.0";
    indexer.indexer_data = this;
    // The interface takes plain C function pointers, which these lambdas can become because they
    // capture nothing.
    indexer.declare_filetype = [](const clap_preset_discovery_indexer* i, const clap_preset_discovery_filetype*) {
        of(i).misuse.push_back("declare_filetype: no file types are expected");
        return false;
    };
    indexer.declare_location = [](const clap_preset_discovery_indexer* i, const clap_preset_discovery_location* l) {
        PresetIndexer& self = of(i);
        if (!self.declaring || !l || !l->name) {
            // One message per refused call, the first that fits: a null location outside init is
            // reported as null, not as out of order.
            self.misuse.push_back(!l         ? "declare_location: null"
                                  : !l->name ? "declare_location: no name"
                                             : "declare_location outside init");
            return false;
        }
        // The stored path reads "<null>" for a null location, so hasPath is what tells the two
        // apart when crawl passes the path back.
        self.locations.push_back({l->flags, l->name, l->kind, l->location != nullptr, textOf(l->location)});
        return true;
    };
    indexer.declare_soundpack = [](const clap_preset_discovery_indexer* i, const clap_preset_discovery_soundpack*) {
        of(i).misuse.push_back("declare_soundpack: no sound packs are expected");
        return false;
    };
    indexer.get_extension = [](const clap_preset_discovery_indexer*, const char*) -> const void* { return nullptr; };

    metadataReceiver.receiver_data = this;
    metadataReceiver.on_error = [](const clap_preset_discovery_metadata_receiver* r, std::int32_t, const char* m) {
        of(r).misuse.push_back("on_error: " + textOf(m));
    };
    metadataReceiver.begin_preset = [](const clap_preset_discovery_metadata_receiver* r, const char* name,
                                       const char* key) {
        PresetIndexer& self = of(r);
        if (!name) self.misuse.push_back("begin_preset without a name");
        // Recorded even without a name and even when the answer is false, so later metadata calls
        // still have a preset to attach to.
        self.presets.push_back({textOf(name), textOf(key), "", {}, false, 0});
        return self.acceptPresets;
    };
    metadataReceiver.add_plugin_id = [](const clap_preset_discovery_metadata_receiver* r,
                                        const clap_universal_plugin_id* id) {
        ReportedPreset* preset = of(r).current("add_plugin_id");
        if (!preset) return;
        if (!id || !id->abi || !id->id)
            of(r).misuse.push_back("add_plugin_id with a null id");
        else
            preset->pluginIds.emplace_back(id->abi, id->id);
    };
    metadataReceiver.set_soundpack_id = [](const clap_preset_discovery_metadata_receiver* r, const char*) {
        // Called only for its order check; the value itself is not kept. The creator, timestamp,
        // feature and extra-info callbacks do the same.
        of(r).current("set_soundpack_id");
    };
    metadataReceiver.set_flags = [](const clap_preset_discovery_metadata_receiver* r, std::uint32_t flags) {
        if (ReportedPreset* preset = of(r).current("set_flags")) {
            preset->flagsSet = true;
            preset->flags = flags;
        }
    };
    metadataReceiver.add_creator = [](const clap_preset_discovery_metadata_receiver* r, const char*) {
        of(r).current("add_creator");
    };
    metadataReceiver.set_description = [](const clap_preset_discovery_metadata_receiver* r, const char* text) {
        if (ReportedPreset* preset = of(r).current("set_description")) preset->description = textOf(text);
    };
    metadataReceiver.set_timestamps = [](const clap_preset_discovery_metadata_receiver* r, clap_timestamp,
                                         clap_timestamp) { of(r).current("set_timestamps"); };
    metadataReceiver.add_feature = [](const clap_preset_discovery_metadata_receiver* r, const char*) {
        of(r).current("add_feature");
    };
    metadataReceiver.add_extra_info = [](const clap_preset_discovery_metadata_receiver* r, const char*, const char*) {
        of(r).current("add_extra_info");
    };
}

std::vector<CrawledProvider> PresetIndexer::crawl(const clap_preset_discovery_factory& factory)
{
    std::vector<CrawledProvider> crawled;
    const std::uint32_t count = factory.count(&factory);
    for (std::uint32_t index = 0; index < count; ++index) {
        CrawledProvider provider;
        const clap_preset_discovery_provider_descriptor* descriptor = factory.get_descriptor(&factory, index);
        if (!descriptor || !descriptor->id) {
            misuse.push_back("no descriptor at index " + std::to_string(index));
            // A blank entry keeps positions aligned: if index 1 has no descriptor, the provider at
            // index 2 is still crawled[2].
            crawled.push_back(provider);
            continue;
        }
        provider.id = descriptor->id;
        provider.name = textOf(descriptor->name);
        provider.vendor = textOf(descriptor->vendor);
        locations.clear();
        presets.clear();
        const clap_preset_discovery_provider* created = factory.create(&factory, &indexer, descriptor->id);
        provider.created = created != nullptr;
        if (created) {
            const clap_preset_discovery_provider_descriptor* own = created->desc;
            // The provider may return the factory's own descriptor or a separate one; a separate
            // one must have the same id and name, and its other fields are not compared.
            provider.descriptorMatches =
                own == descriptor || (own && own->id && own->name && std::strcmp(own->id, descriptor->id) == 0 &&
                                      std::strcmp(own->name, textOf(descriptor->name).c_str()) == 0);
            // Opens the only window in which declare_location is accepted.
            declaring = true;
            provider.initialised = created->init(created);
            declaring = false;
            if (provider.initialised) {
                // Declarations are refused by now, so a provider that calls declare_location
                // inside get_metadata cannot grow the vector being iterated. Answers land in the
                // order of the locations.
                for (const DeclaredLocation& location : locations)
                    provider.metadataAnswers.push_back(created->get_metadata(
                        created, location.kind, location.hasPath ? location.path.c_str() : nullptr, &metadataReceiver));
            }
            // Destroyed whether or not init succeeded, since creation alone makes the host
            // responsible for it.
            created->destroy(created);
        }
        // Copied, not moved, so after the crawl the public members still hold the last created
        // provider's lists.
        provider.locations = locations;
        provider.presets = presets;
        crawled.push_back(std::move(provider));
    }
    return crawled;
}

}  // namespace mistvale::host
