// A plug-in's whole saved state as a host's stream carries it: the state chunk every format
// saves, then the records after it (state_records.h): the bypass, and for VST3 the factory
// program chosen last. A format hands in its stream as a StateInput or StateOutput; reading and
// writing, the record checks and what a stream that ends early means are written here once.
//
// Streams may move fewer bytes than asked on any call: the calls are repeated until everything
// has moved, and given up at the first call that moves nothing, reports an error or claims more
// than was asked, and after a bounded number of calls (a stream that moved a byte a call would
// still finish).
#pragma once

#include "dsp/parameters.h"

#include <cstddef>
#include <cstdint>

namespace mistvale::formats {

struct SavedState {
    ParameterValues values = kDefaultParameterValues;
    bool bypass = false;
    std::uint32_t program = 0;  // the factory program chosen last: VST3 only
};

// What a format's stream gives: up to `count` bytes per call, and how many moved (0 or less: the
// stream gives no more). A stream that can go back gives back bytes read that turn out not to
// be ours (another party's data may follow them).
class StateInput {
public:
    virtual std::int64_t read(unsigned char* bytes, std::size_t count) = 0;
    virtual void giveBack(std::size_t /*count*/) {}

protected:
    ~StateInput() = default;
};

class StateOutput {
public:
    virtual std::int64_t write(const unsigned char* bytes, std::size_t count) = 0;

protected:
    ~StateOutput() = default;
};

// Which records follow the chunk: VST3 saves both, CLAP the bypass alone.
enum class StateRecords { bypass, bypassAndProgram };

constexpr int kStreamCallLimit = 256;

// The chunk, then the records. True once every byte is written.
bool writeSavedState(StateOutput& output, const SavedState& state, StateRecords records);

// False, with `state` untouched, if the stream ends or fails before the whole chunk; otherwise
// true, with the chunk's values (each held to its range) and each record read only if it is what
// comes next, with a word in range (a program below `programCount`), the program only after the
// bypass. A state that ends after the chunk (saved before the records existed, or a VST 2.4
// chunk), or holds anything else there, leaves the bypass off and the first program chosen.
// Nothing after the records is read; bytes read of a record that is not one are given back.
bool readSavedState(StateInput& input, StateRecords records, std::uint32_t programCount, SavedState& state);

}  // namespace mistvale::formats
