// Text cut to a number of bytes without cutting a UTF-8 character in two: names and metadata
// strings are kept whole to the last character that fits.
#pragma once

#include <cstddef>
#include <string>

namespace mistvale::tools {

inline std::string cutText(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    // Back over continuation bytes (10xxxxxx) to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace mistvale::tools
