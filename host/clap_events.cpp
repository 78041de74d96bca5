/*
 * Backs CLAP's C structs with objects in memory: each record carries a pointer to its owner in
 * ctx, and the static callbacks cast it back to reach the data. Events are copied into blocks the
 * list owns and handed out as header pointers, which hold until clear. The streams count their
 * calls and can move data in small pieces or fail from a chosen call on.
 */
#include "host/clap_events.h"

#include <algorithm>
#include <cstring>

namespace mistvale::host {

ClapEventList::ClapEventList() : record{this, &ClapEventList::sizeOf, &ClapEventList::get} {}

void ClapEventList::addParamValue(std::uint32_t time, clap_id id, double value)
{
    clap_event_param_value event{};
    event.header.size = sizeof event;
    event.header.time = time;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.param_id = id;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    addRaw(&event, sizeof event);
}

// Ten bytes take (10 + 7) / 8 + 2 = 4 words, or 32 zero-filled bytes; even an empty event gets 16.
// Earlier entries stay valid as storage grows, since moving an inner vector leaves its heap block
// in place.
void ClapEventList::addRaw(const void* event, std::size_t bytes)
{
    storage.emplace_back((bytes + 7) / 8 + 2);  // a header's worth at least, never read past
    std::memcpy(storage.back().data(), event, bytes);
    entries.push_back(reinterpret_cast<const clap_event_header*>(storage.back().data()));
}

void ClapEventList::addNull()
{
    entries.push_back(nullptr);
}

// Both go together, because the entries point into the storage.
void ClapEventList::clear()
{
    storage.clear();
    entries.clear();
}

std::uint32_t CLAP_ABI ClapEventList::sizeOf(const clap_input_events* list)
{
    return static_cast<const ClapEventList*>(list->ctx)->size();
}

const clap_event_header* CLAP_ABI ClapEventList::get(const clap_input_events* list, std::uint32_t index)
{
    const auto& entries = static_cast<const ClapEventList*>(list->ctx)->entries;
    return index < entries.size() ? entries[index] : nullptr;
}

MemoryOStream::MemoryOStream(std::size_t chunk, long failAtCall)
    : chunk(chunk), failAtCall(failAtCall), record{this, &MemoryOStream::write}
{
}

std::int64_t CLAP_ABI MemoryOStream::write(const clap_ostream* stream, const void* buffer, std::uint64_t size)
{
    auto& self = *static_cast<MemoryOStream*>(stream->ctx);
    const long call = self.calls++;
    // The call is counted even when it fails. With failAtCall at 2, calls 0 and 1 succeed and each
    // later one returns -1.
    if (self.failAtCall >= 0 && call >= self.failAtCall) return -1;
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(size, self.chunk));
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    self.bytes.insert(self.bytes.end(), bytes, bytes + taken);
    return static_cast<std::int64_t>(taken);
}

MemoryIStream::MemoryIStream(std::vector<unsigned char> bytes, std::size_t chunk, long failAtCall, bool overclaim)
    : bytes(std::move(bytes)), chunk(chunk), failAtCall(failAtCall),
      overclaim(overclaim), record{this, &MemoryIStream::read}
{
}

std::int64_t CLAP_ABI MemoryIStream::read(const clap_istream* stream, void* buffer, std::uint64_t size)
{
    auto& self = *static_cast<MemoryIStream*>(stream->ctx);
    const long call = self.calls++;
    if (self.failAtCall >= 0 && call >= self.failAtCall) return -1;
    // The position never passes the end, so the subtraction cannot wrap, and at the end it yields
    // 0.
    const std::size_t given = static_cast<std::size_t>(
        std::min<std::uint64_t>({size, self.chunk, static_cast<std::uint64_t>(self.bytes.size() - self.at)}));
    if (given > 0) std::memcpy(buffer, self.bytes.data() + self.at, given);
    self.at += given;
    // With overclaim, 5 bytes given are reported as 6 while the position moves by 5. The end of
    // the stream is still reported as 0.
    return static_cast<std::int64_t>(given) + (self.overclaim && given > 0 ? 1 : 0);
}

}  // namespace mistvale::host
