// A host's input event list as the parameter changes of one call: the parameter-value events of
// the core space, in list order, each checked before it is read. Anything else (other spaces and
// types, unknown ids, events shorter than their type, null entries) is skipped. Allocates
// nothing: it walks the host's own list.
#pragma once

#include "formats/clap/clap_abi.h"
#include "formats/common/effect_processor.h"

class ParameterEvents final : public ParameterChanges {
public:
    // A null list, or one without its functions, holds no changes.
    explicit ParameterEvents(const clap_input_events* list);

    bool next(ParameterChange& change) override;

private:
    const clap_input_events* list;
    std::uint32_t count;
    std::uint32_t index = 0;
};
