// The host list's rows up to the bypass: the five table parameters under ids 0 to 4, plain
// values in the table's ranges, shown and read back as the VST 2.4 plug-in shows them; then the
// host bypass, a stepped switch.
#include "formats/clap/clap_effect.h"
#include "formats/clap/extensions.h"
#include "formats/clap/parameter_events.h"
#include "formats/clap/parameter_ids.h"

#include <cstdio>
#include <cstring>

namespace mistvale::formats::clap {

namespace {

// Gives zero when onMainThread returns no effect; otherwise the table's five rows plus the bypass,
// so getInfo accepts indices 0 to 5.
std::uint32_t CLAP_ABI count(const clap_plugin* plugin)
{
    return ClapEffect::onMainThread(plugin) ? kClapParamCount : 0;
}

bool CLAP_ABI getInfo(const clap_plugin* plugin, std::uint32_t index, clap_param_info* info)
{
    if (!ClapEffect::onMainThread(plugin) || !info || index >= kClapParamCount) return false;
    const HostParameter& row = kHostParameters[index];
    std::memset(info, 0, sizeof *info);
    info->id = row.id;
    info->flags = CLAP_PARAM_IS_AUTOMATABLE;
    if (row.steps > 0) info->flags |= CLAP_PARAM_IS_STEPPED;
    if (row.control == HostControl::bypass) info->flags |= CLAP_PARAM_IS_BYPASS;
    std::snprintf(info->name, sizeof info->name, "%s", row.name);
    info->min_value = row.minimum;
    info->max_value = row.maximum;
    info->default_value = row.defaultValue;
    return true;
}

bool CLAP_ABI getValue(const clap_plugin* plugin, clap_id id, double* value)
{
    ClapEffect* effect = ClapEffect::onMainThread(plugin);
    const int row = clapParameterRow(id);
    if (!effect || !value || row < 0) return false;
    *value = effect->processor().value(row);
    return true;
}

bool CLAP_ABI valueToText(const clap_plugin* plugin, clap_id id, double value, char* display, std::uint32_t size)
{
    const int row = clapParameterRow(id);
    return ClapEffect::onMainThread(plugin) && row >= 0 && writeHostParameterText(row, value, display, size);
}

bool CLAP_ABI textToValue(const clap_plugin* plugin, clap_id id, const char* display, double* value)
{
    const int row = clapParameterRow(id);
    return ClapEffect::onMainThread(plugin) && value && row >= 0 && readHostParameterText(row, display, *value);
}

// Changes outside processing; the output list is not used.
void CLAP_ABI flush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* /*out*/)
{
    ClapEffect* effect = ClapEffect::onFlushThread(plugin);
    if (!effect) return;
    // A null list yields no events. apply reads only index and value, so offsets play no part
    // here, and of several changes to one parameter the last in the list stands.
    ParameterEvents events(in);
    ParameterChange change;
    while (events.next(change)) effect->processor().apply(change);
}

}  // namespace

// Initialised by position: the order must match the members of clap_plugin_params.
const clap_plugin_params kParamsExtension = {count, getInfo, getValue, valueToText, textToValue, flush};

}  // namespace mistvale::formats::clap
