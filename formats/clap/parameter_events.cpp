#include "formats/clap/parameter_events.h"

#include "formats/clap/parameter_ids.h"

#include <cstring>
#include <limits>

namespace mistvale::formats::clap {

ParameterEvents::ParameterEvents(const clap_input_events* list)
    : list(list && list->size && list->get ? list : nullptr), count(this->list ? this->list->size(this->list) : 0)
{
    if (count > kMaxEventsRead) count = kMaxEventsRead;
}

bool ParameterEvents::next(ParameterChange& change)
{
    while (index < count) {
        const clap_event_header* header = list->get(list, index++);
        if (!header) {
            index = count;
            return false;
        }
        if (header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE ||
            header->size < sizeof(clap_event_param_value))
            continue;
        // Copied out: the host's event need not be aligned for a double.
        clap_event_param_value event;
        std::memcpy(&event, header, sizeof event);
        const int target = clapParameterRow(event.param_id);
        if (target < 0) continue;
        // One parameter per id whatever note, port, channel or key it names: the effect has no
        // voices, and its one port pair carries every channel.
        constexpr auto kLatest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
        change.offset = static_cast<std::int32_t>(event.header.time < kLatest ? event.header.time : kLatest);
        change.index = target;
        change.value = event.value;
        return true;
    }
    return false;
}

}  // namespace mistvale::formats::clap
