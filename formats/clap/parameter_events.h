// A host's input event list as the parameter changes of one call: the parameter-value events of
// the core space, in list order, each checked before it is read. Anything else (other spaces and
// types, unknown ids, events shorter than their type) is skipped. The list ends at its first null
// entry (an event the host cannot give), and after kMaxEventsRead entries whatever its size
// claims: the rest of a longer list is not read. Allocates nothing: it walks the host's own list.
#pragma once

#include "formats/clap/clap_abi.h"
#include "formats/common/effect_processor.h"

namespace mistvale::formats::clap {

class ParameterEvents final : public ParameterChanges {
public:
    // A null list, or one without its functions, holds no changes.
    explicit ParameterEvents(const clap_input_events* list);

    bool next(ParameterChange& change) override;

    static constexpr std::uint32_t kMaxEventsRead = 65536;

private:
    const clap_input_events* list;
    std::uint32_t count;
    std::uint32_t index = 0;
};

}  // namespace mistvale::formats::clap
