// A host text buffer with a sentinel fill, to see exactly which bytes a request writes.
#pragma once

#include "host/hosted_effect.h"

#include <array>
#include <cstring>
#include <string>

namespace mistvale::tests {

using namespace formats::vst2;
using namespace host;

struct TextAnswer {
    static constexpr char kSentinel = '#';
    std::array<char, 128> bytes;

    TextAnswer() { bytes.fill(kSentinel); }

    TextAnswer(HostedEffect& effect, VstInt32 opcode, VstInt32 index = 0) : TextAnswer()
    {
        result = effect.dispatch(opcode, index, 0, bytes.data());
    }

    bool untouched() const
    {
        for (char c : bytes)
            if (c != kSentinel) return false;
        return true;
    }

    std::string text() const { return std::string(bytes.data(), strnlen(bytes.data(), bytes.size())); }

    // Nothing at or beyond position limit + 1 was written, and position limit holds the zero.
    bool boundedBy(std::size_t limit) const
    {
        if (bytes[limit] != '\0') return false;
        for (std::size_t i = limit + 1; i < bytes.size(); ++i)
            if (bytes[i] != kSentinel) return false;
        return true;
    }

    VstIntPtr result = 0;
};

}  // namespace mistvale::tests
