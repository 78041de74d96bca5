/*
 * Packs a tag and a word into eight bytes and checks them on the way back, both directions taking
 * the tag from tagText so that they agree.
 */
#include "formats/common/state_records.h"

#include <cstring>

namespace mistvale::formats {

namespace {

const char* tagText(StateRecordTag tag)
{
    return tag == StateRecordTag::bypass ? "MVbp" : "MVpg";
}

}  // namespace

StateRecord encodeStateRecord(StateRecordTag tag, std::uint32_t word)
{
    StateRecord record{};
    // Four bytes leave out the literal's terminating zero.
    std::memcpy(record.data(), tagText(tag), 4);
    for (int b = 0; b < 4; ++b) record[static_cast<std::size_t>(4 + b)] = static_cast<unsigned char>(word >> (8 * b));
    return record;
}

bool decodeStateRecord(const unsigned char* bytes, StateRecordTag tag, std::uint32_t wordLimit, std::uint32_t& word)
{
    if (std::memcmp(bytes, tagText(tag), 4) != 0) return false;
    std::uint32_t read = 0;
    for (int b = 0; b < 4; ++b) read |= static_cast<std::uint32_t>(bytes[4 + b]) << (8 * b);
    // The limit is exclusive: 2 admits 0 and 1, and 0 refuses every word.
    if (read >= wordLimit) return false;
    word = read;
    return true;
}

}  // namespace mistvale::formats
