// Text answers to the host: at most `limit` characters, then a zero at position `limit`, so a
// host buffer of limit + 1 bytes is never overrun.
#pragma once

#include <cstddef>
#include <cstring>

inline void copyBoundedText(char* destination, const char* source, std::size_t limit)
{
    std::strncpy(destination, source, limit);
    destination[limit] = '\0';
}
