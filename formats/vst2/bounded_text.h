// Text answers to the host: at most `limit` characters, then zeros up to and including position
// `limit`, so a host buffer of limit + 1 bytes is never overrun.
#pragma once

#include <cstddef>

namespace mistvale::formats::vst2 {

inline void copyBoundedText(char* destination, const char* source, std::size_t limit)
{
    std::size_t i = 0;
    for (; i < limit && source[i] != '\0'; ++i) destination[i] = source[i];
    for (; i <= limit; ++i) destination[i] = '\0';
}

}  // namespace mistvale::formats::vst2
