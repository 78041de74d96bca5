// What the VST3 and CLAP plug-ins save after the state chunk: records of eight bytes each, four
// bytes of a tag, then a little-endian 32-bit word. The chunk stays the 20 bytes every format
// saves, so a VST 2.4 chunk loads anywhere and the chunk of any state loads into VST 2.4, which
// reads no further; a reader that meets anything but the record it expects next (the end of the
// stream, a state saved before the records existed, another party's data) takes its default.
//
//   bytes 0-19   the state chunk (state_chunk.h)
//   bytes 20-27  "MVbp", then 0 (bypass off) or 1 (bypass on)            VST3 and CLAP
//   bytes 28-35  "MVpg", then the factory program chosen last, 0 to N-1   VST3 only
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mistvale::formats {

constexpr std::size_t kStateRecordSize = 8;

using StateRecord = std::array<unsigned char, kStateRecordSize>;

enum class StateRecordTag { bypass, program };

StateRecord encodeStateRecord(StateRecordTag tag, std::uint32_t word);

// True, with the record's word in `word`, if `bytes` (kStateRecordSize of them) is a record of
// that tag whose word lies below `wordLimit`; false, leaving `word` alone, for anything else.
bool decodeStateRecord(const unsigned char* bytes, StateRecordTag tag, std::uint32_t wordLimit, std::uint32_t& word);

}  // namespace mistvale::formats
