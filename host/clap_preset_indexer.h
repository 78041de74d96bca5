// A CLAP host's preset indexer, for the tests: it crawls a preset-discovery factory as a host
// does (every provider created, initialised, asked about each location it declared, destroyed)
// and keeps what each provider declared and reported, and every call that broke the interface's
// order (a declaration outside init, metadata outside a preset, a null text).
#pragma once

#include "formats/clap/clap_presets.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mistvale::host {

using namespace formats::clap;

struct DeclaredLocation {
    std::uint32_t flags = 0;
    std::string name;
    std::uint32_t kind = 0;
    bool hasPath = false;
    std::string path;
};

struct ReportedPreset {
    std::string name, loadKey, description;                      // a null load key as "<null>"
    std::vector<std::pair<std::string, std::string>> pluginIds;  // abi, id
    bool flagsSet = false;
    std::uint32_t flags = 0;
};

struct CrawledProvider {
    std::string id, name, vendor;  // from the factory's descriptor
    bool created = false;
    bool descriptorMatches = false;  // the provider's desc is the factory's, or equal to it
    bool initialised = false;
    std::vector<DeclaredLocation> locations;
    std::vector<bool> metadataAnswers;  // get_metadata's answer per location
    std::vector<ReportedPreset> presets;
};

class PresetIndexer {
public:
    PresetIndexer();
    PresetIndexer(const PresetIndexer&) = delete;
    PresetIndexer& operator=(const PresetIndexer&) = delete;

    const clap_preset_discovery_indexer* record() const { return &indexer; }
    const clap_preset_discovery_metadata_receiver* receiver() const { return &metadataReceiver; }

    // Every provider of the factory, crawled in the factory's order.
    std::vector<CrawledProvider> crawl(const clap_preset_discovery_factory& factory);

    // The presets reported to receiver() since the last crawl (or clear).
    std::vector<ReportedPreset> presets;
    std::vector<DeclaredLocation> locations;  // declared through record() the same way
    // Calls the interface's order does not allow, with what they were.
    std::vector<std::string> misuse;
    // What begin_preset answers (false: report no more).
    bool acceptPresets = true;
    // Whether declarations are taken now: only inside a provider's init.
    bool declaring = false;

private:
    static PresetIndexer& of(const clap_preset_discovery_indexer* indexer);
    static PresetIndexer& of(const clap_preset_discovery_metadata_receiver* receiver);
    ReportedPreset* current(const char* call);

    clap_preset_discovery_indexer indexer;
    clap_preset_discovery_metadata_receiver metadataReceiver;
};

}  // namespace mistvale::host
