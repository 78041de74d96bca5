// Text across the VST3 interface is UTF-16; ours is ASCII. Both copies are bounded by the
// buffer's capacity in characters, terminating zero included.
#pragma once

#include "formats/vst3/vst3_types.h"

#include <cstddef>

namespace mistvale::formats {

namespace vst3 {

// `text` into `out` (capacity characters): at most capacity - 1 of them, then zeros to the end.
inline void copyToUtf16(TChar* out, std::size_t capacity, const char* text)
{
    std::size_t i = 0;
    for (; i + 1 < capacity && text[i] != '\0'; ++i) out[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
    for (; i < capacity; ++i) out[i] = 0;
}

// The host's zero-terminated `text`, read no further than `capacity` characters, into `out`
// (capacity characters too). False if it holds a character outside ASCII or no terminator.
inline bool copyFromUtf16(const TChar* text, std::size_t capacity, char* out)
{
    for (std::size_t i = 0; i < capacity; ++i) {
        if (text[i] > 0x7F) return false;
        out[i] = static_cast<char>(text[i]);
        if (text[i] == 0) return true;
    }
    return false;
}

}  // namespace vst3

}  // namespace mistvale::formats
