// The file's one export, the data symbol clap_entry, and the factories behind it: the plug-in
// factory and the preset-discovery factory (under its id and the last draft's). Neither does any
// work of its own: init only counts its calls, and every instance is made by create_plugin.
#include "formats/clap/clap_effect.h"
#include "formats/clap/descriptor.h"
#include "formats/clap/preset_discovery.h"

#include <atomic>
#include <cstring>

#if defined(_WIN32)
#define MISTVALE_CLAP_EXPORT extern "C"  // exported by name in mistvale_clap.def
#else
#define MISTVALE_CLAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace mistvale::formats::clap {
namespace {

std::atomic<int> initCalls{0};

bool CLAP_ABI entryInit(const char* /*pluginPath*/)
{
    initCalls.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// One deinit per init; one too many changes nothing.
void CLAP_ABI entryDeinit()
{
    int calls = initCalls.load(std::memory_order_relaxed);
    while (calls > 0 && !initCalls.compare_exchange_weak(calls, calls - 1, std::memory_order_relaxed)) {
    }
}

extern const clap_plugin_factory kFactory;

std::uint32_t CLAP_ABI pluginCount(const clap_plugin_factory* factory)
{
    return factory == &kFactory ? 1 : 0;
}

const clap_plugin_descriptor* CLAP_ABI pluginDescriptor(const clap_plugin_factory* factory, std::uint32_t index)
{
    return factory == &kFactory && index == 0 ? &kClapDescriptor : nullptr;
}

const clap_plugin* CLAP_ABI createPlugin(const clap_plugin_factory* factory, const clap_host* host,
                                         const char* pluginId)
{
    if (factory != &kFactory || !pluginId || std::strcmp(pluginId, kClapPluginId) != 0) return nullptr;
    return ClapEffect::create(host);
}

const clap_plugin_factory kFactory = {pluginCount, pluginDescriptor, createPlugin};

const void* CLAP_ABI entryGetFactory(const char* factoryId)
{
    if (!factoryId) return nullptr;
    if (std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0) return &kFactory;
    if (std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
        std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
        return &kPresetDiscoveryFactory;
    return nullptr;
}

}  // namespace

}  // namespace mistvale::formats::clap

MISTVALE_CLAP_EXPORT const mistvale::formats::clap::clap_plugin_entry clap_entry = {
    mistvale::formats::clap::CLAP_VERSION, mistvale::formats::clap::entryInit, mistvale::formats::clap::entryDeinit,
    mistvale::formats::clap::entryGetFactory};
