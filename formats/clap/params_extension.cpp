// The five table parameters under ids 0 to 4, plain values in the table's ranges, shown and read
// back as the VST 2.4 plug-in shows them; then the host bypass, a stepped switch.
#include "dsp/parameters.h"
#include "formats/clap/clap_effect.h"
#include "formats/clap/extensions.h"
#include "formats/clap/parameter_events.h"
#include "formats/clap/parameter_ids.h"
#include "formats/common/parameter_text.h"
#include "formats/common/typed_value.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kBypassName = "Bypass";
constexpr const char* kBypassOnText = "On";
constexpr const char* kBypassOffText = "Off";
constexpr std::size_t kDisplayLimit = 8;  // the VST 2.4 display's characters

std::uint32_t CLAP_ABI count(const clap_plugin* plugin)
{
    return ClapEffect::onMainThread(plugin) ? kClapParamCount : 0;
}

bool CLAP_ABI getInfo(const clap_plugin* plugin, std::uint32_t index, clap_param_info* info)
{
    if (!ClapEffect::onMainThread(plugin) || !info || index >= kClapParamCount) return false;
    std::memset(info, 0, sizeof *info);
    if (index < static_cast<std::uint32_t>(kParameterCount)) {
        const ParameterInfo& p = kParameters[index];
        info->id = index;
        info->flags = CLAP_PARAM_IS_AUTOMATABLE;
        std::snprintf(info->name, sizeof info->name, "%s", p.name);
        info->min_value = p.minimum;
        info->max_value = p.maximum;
        info->default_value = p.defaultValue;
    } else {
        info->id = kBypassParamId;
        info->flags = CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE;
        std::snprintf(info->name, sizeof info->name, "%s", kBypassName);
        info->min_value = 0.0;
        info->max_value = 1.0;
        info->default_value = 0.0;
    }
    return true;
}

bool CLAP_ABI getValue(const clap_plugin* plugin, clap_id id, double* value)
{
    ClapEffect* effect = ClapEffect::onMainThread(plugin);
    const int index = processorIndexOf(id);
    if (!effect || !value || index < 0) return false;
    EffectProcessor& p = effect->processor();
    *value = index == kBypassIndex ? (p.bypass() ? 1.0 : 0.0) : static_cast<double>(p.parameter(index));
    return true;
}

bool CLAP_ABI valueToText(const clap_plugin* plugin, clap_id id, double value, char* display, std::uint32_t size)
{
    const int index = processorIndexOf(id);
    if (!ClapEffect::onMainThread(plugin) || !display || size == 0 || index < 0) return false;
    char text[kDisplayLimit + 1];
    if (index == kBypassIndex)
        std::snprintf(text, sizeof text, "%s", value >= 0.5 ? kBypassOnText : kBypassOffText);
    else
        formatParameterValue(static_cast<float>(value), text, kDisplayLimit);
    std::snprintf(display, size, "%s", text);
    return true;
}

bool CLAP_ABI textToValue(const clap_plugin* plugin, clap_id id, const char* display, double* value)
{
    const int index = processorIndexOf(id);
    if (!ClapEffect::onMainThread(plugin) || !display || !value || index < 0) return false;
    if (index == kBypassIndex) {
        if (std::strcmp(display, kBypassOnText) == 0 || std::strcmp(display, kBypassOffText) == 0) {
            *value = std::strcmp(display, kBypassOnText) == 0 ? 1.0 : 0.0;
            return true;
        }
        // A number within the switch's range, 0 to 1, is one of its two ends.
        float parsed;
        if (!parseParameterValue(display, parsed) || !(parsed >= 0.0f && parsed <= 1.0f)) return false;
        *value = parsed >= 0.5f ? 1.0 : 0.0;
        return true;
    }
    float parsed;
    if (!parseTypedValue(index, display, parsed)) return false;
    *value = static_cast<double>(parsed);
    return true;
}

// Changes outside processing; the output list is not used.
void CLAP_ABI flush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* /*out*/)
{
    ClapEffect* effect = ClapEffect::onFlushThread(plugin);
    if (!effect) return;
    ParameterEvents events(in);
    ParameterChange change;
    while (events.next(change)) effect->processor().apply(change);
}

}  // namespace

const clap_plugin_params kParamsExtension = {count, getInfo, getValue, valueToText, textToValue, flush};
