/*
 * Converts between parameter values and bytes by shifting each float's bit pattern, so the layout
 * is the same on a machine of either byte order. For example, 1.0f is 0x3F800000 and is stored as
 * 00 00 80 3F.
 */
#include "formats/common/state_chunk.h"

#include <cstdint>
#include <cstring>

namespace mistvale::formats {

StateChunk encodeStateChunk(const ParameterValues& values)
{
    StateChunk chunk{};
    for (int i = 0; i < kParameterCount; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[static_cast<std::size_t>(i)], sizeof bits);
        for (int b = 0; b < 4; ++b)
            chunk[static_cast<std::size_t>(4 * i + b)] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return chunk;
}

ParameterValues decodeStateChunk(const unsigned char* bytes)
{
    ParameterValues values{};
    for (int i = 0; i < kParameterCount; ++i) {
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(bytes[4 * i + b]) << (8 * b);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // Only decoding clamps; encoding writes the values as they are.
        values[static_cast<std::size_t>(i)] = clampToUnit(value);
    }
    return values;
}

}  // namespace mistvale::formats
