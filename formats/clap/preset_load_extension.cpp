// A factory preset loaded by the host, as its indexer found it: the plug-in's own location (kind
// PLUGIN, no path) and the preset's name as the load key. The five values are set as a state
// load sets them; the host hears that the preset is loaded, then that the values changed.
#include "formats/clap/clap_effect.h"
#include "formats/clap/extensions.h"
#include "formats/common/factory_programs.h"

namespace mistvale::formats::clap {

namespace {

bool CLAP_ABI fromLocation(const clap_plugin* plugin, std::uint32_t kind, const char* location, const char* loadKey)
{
    ClapEffect* effect = ClapEffect::onMainThread(plugin);
    if (!effect) return false;
    const int index = kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && !location ? factoryProgramIndex(loadKey) : -1;
    if (index < 0) {
        effect->presetNotLoaded(kind, location, loadKey, "Mistvale has no factory preset of that name");
        return false;
    }
    effect->processor().core().setValues(factoryProgram(index)->values);
    effect->presetLoaded(kind, location, loadKey);
    return true;
}

}  // namespace

const clap_plugin_preset_load kPresetLoadExtension = {fromLocation};

}  // namespace mistvale::formats::clap
