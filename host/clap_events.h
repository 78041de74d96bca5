// What a CLAP host hands a plug-in besides audio: input event lists (well-formed parameter
// changes, or any bytes at all for hostile tests) and the streams a state is saved into and
// loaded from, which may move fewer bytes a call than asked, as real hosts' streams do.
#pragma once

#include "formats/clap/clap_abi.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace mistvale::host {

using namespace formats::clap;

class ClapEventList {
public:
    ClapEventList();
    ClapEventList(const ClapEventList&) = delete;
    ClapEventList& operator=(const ClapEventList&) = delete;

    // A parameter value for every note, port, channel and key, in the core space.
    void addParamValue(std::uint32_t time, clap_id id, double value);
    // `bytes` bytes copied as they are; the header inside may claim any size, space or type.
    void addRaw(const void* event, std::size_t bytes);
    // An entry the list's get answers with null.
    void addNull();
    void clear();

    std::uint32_t size() const { return static_cast<std::uint32_t>(entries.size()); }
    const clap_input_events* list() const { return &record; }

private:
    static std::uint32_t CLAP_ABI sizeOf(const clap_input_events* list);
    static const clap_event_header* CLAP_ABI get(const clap_input_events* list, std::uint32_t index);

    std::vector<std::vector<std::uint64_t>> storage;  // 8-aligned, each event its own block
    std::vector<const clap_event_header*> entries;
    clap_input_events record;
};

constexpr std::size_t kWholeBuffer = std::numeric_limits<std::size_t>::max();

// A save stream into memory: at most `chunk` bytes taken a call; from the call numbered
// `failAtCall` on (0 is the first), -1.
class MemoryOStream {
public:
    explicit MemoryOStream(std::size_t chunk = kWholeBuffer, long failAtCall = -1);
    MemoryOStream(const MemoryOStream&) = delete;
    MemoryOStream& operator=(const MemoryOStream&) = delete;

    const clap_ostream* stream() const { return &record; }
    std::vector<unsigned char> bytes;
    long calls = 0;

private:
    static std::int64_t CLAP_ABI write(const clap_ostream* stream, const void* buffer, std::uint64_t size);
    std::size_t chunk;
    long failAtCall;
    clap_ostream record;
};

// A load stream over `bytes`: at most `chunk` bytes given a call, 0 at the end; from the call
// numbered `failAtCall` on, -1; with `overclaim`, each call claims one byte more than it gave.
class MemoryIStream {
public:
    explicit MemoryIStream(std::vector<unsigned char> bytes, std::size_t chunk = kWholeBuffer, long failAtCall = -1,
                           bool overclaim = false);
    MemoryIStream(const MemoryIStream&) = delete;
    MemoryIStream& operator=(const MemoryIStream&) = delete;

    const clap_istream* stream() const { return &record; }
    std::size_t position() const { return at; }
    long calls = 0;

private:
    static std::int64_t CLAP_ABI read(const clap_istream* stream, void* buffer, std::uint64_t size);
    std::vector<unsigned char> bytes;
    std::size_t chunk;
    long failAtCall;
    bool overclaim;
    std::size_t at = 0;
    clap_istream record;
};

}  // namespace mistvale::host
