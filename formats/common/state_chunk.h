// The saved state of every format: each parameter as a little-endian 32-bit float in table
// order, with no header (20 bytes for the five). A VST 2.4 chunk, a VST3 component state and a
// CLAP state hold the same bytes, so presets move between the formats.
#pragma once

#include "dsp/parameters.h"

#include <array>
#include <cstddef>

namespace mistvale::formats {

constexpr std::size_t kStateChunkSize = static_cast<std::size_t>(kParameterCount) * 4;

using StateChunk = std::array<unsigned char, kStateChunkSize>;

StateChunk encodeStateChunk(const ParameterValues& values);

// The values `bytes` hold (at least kStateChunkSize of them), each held to its range: a restored
// state never carries a value that a host could not have set.
ParameterValues decodeStateChunk(const unsigned char* bytes);

}  // namespace mistvale::formats
