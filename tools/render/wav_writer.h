// The plain RIFF WAV, written by the tool itself: WAVE_FORMAT_PCM (1) for integer samples with
// the 16-byte fmt chunk, WAVE_FORMAT_IEEE_FLOAT (3) for float ones with the 18-byte fmt chunk
// that every format but PCM carries (its cbSize 0) and the fact chunk, the metadata strings in a
// LIST INFO chunk, then the data; no JUNK, no PEAK, nothing that changes from run to run.
// (libsndfile 1.2 writes a float WAV's fmt chunk without cbSize, on which sox warns, and its
// RF64 downgrade gives WAVE_FORMAT_EXTENSIBLE with a JUNK chunk, which Python's wave refuses.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mistvale::tools {

class WavWriter {
public:
    // On `fd`, at its start; seekable, for the sizes at the end. `channels` is 1 or 2;
    // `integerBits` is 8, 16, 24 or 32, or 0 for float samples of `floatBytes` (4 or 8). `strings`
    // pairs libsndfile's SF_STR_ ids with their text. Writes stop, as failed, once the file would
    // pass `sizeLimit` bytes.
    WavWriter(int fd, int sampleRate, int channels, int integerBits, int floatBytes,
              const std::vector<std::pair<int, std::string>>& strings, std::uint64_t sizeLimit);

    // Interleaved frames; false, with errno set, if they could not be written, or false with
    // `full()` if they would pass the limit.
    bool writeIntegers(const std::int32_t* samples, std::size_t frames);
    bool writeFloats(const double* samples, std::size_t frames);
    // The sizes into the header; false, with errno set, if that fails.
    bool finish();

    bool full() const { return limitReached; }

private:
    bool put(const unsigned char* bytes, std::size_t size);
    bool patch(std::uint64_t at, std::uint32_t value);
    bool writeHeader();

    int fd;
    int rate;
    int channels;
    int bits;
    int floatBytes;
    std::vector<std::pair<int, std::string>> strings;
    std::uint64_t sizeLimit;
    std::uint64_t written = 0;  // bytes of the file so far
    std::uint64_t frames = 0;
    std::uint64_t factAt = 0, dataAt = 0;  // where the fact chunk's count and the data size are
    bool headerWritten = false;
    bool limitReached = false;
    std::vector<unsigned char> buffer;
};

}  // namespace mistvale::tools
