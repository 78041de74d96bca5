// Audio files through libsndfile: any file it reads (WAV in every sample format, extensible WAV,
// AIFF, FLAC, Ogg, ...) of one or two channels, read in pieces, from a file, a pipe or the
// standard input; written in one of the containers of containers.h (a plain WAV by the tool's
// own writer), integer samples rounded and dithered by the tool, with the input's metadata
// strings where both containers hold them.
#pragma once

#include "tools/render/containers.h"
#include "tools/render/quantizer.h"
#include "tools/render/wav_writer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sf_private_tag;

namespace mistvale::tools {

// The sample rates the tool renders at, for --rate and for the rate a file declares alike.
constexpr int kMinimumRate = 1000;
constexpr int kMaximumRate = 768000;

// "-" names the standard input or output.
inline bool isStandardStream(const std::string& path)
{
    return path == "-";
}

// The metadata strings of a file, as libsndfile's SF_STR_ ids and their text (title, artist,
// comment, date, ...; not the software that wrote it, which the output does not share).
using Metadata = std::vector<std::pair<int, std::string>>;

class AudioReader {
public:
    // Null, with one line of reason in `error`, for a file that is missing, unreadable, not audio,
    // empty, of more than two channels, or of a rate outside kMinimumRate to kMaximumRate. A pipe,
    // a FIFO or "-" (the standard input) is read as a stream.
    static std::unique_ptr<AudioReader> open(const std::string& path, std::string& error);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    int sampleRate() const { return rate; }
    // The frames the file holds, or 0 for a stream of unknown length (one whose header leaves the
    // length open, or holds the placeholder a streaming writer puts there).
    std::uint64_t frames() const { return frameCount; }
    // For a regular file, the frames its header promises (0: it does not say), which a truncated
    // file does not hold; 0 for a stream, whose header's length is only a promise.
    std::uint64_t promisedFrames() const { return promised; }
    std::uint64_t framesRead() const { return readCount; }
    int channels() const { return channelCount; }
    // For messages: the path, or "the standard input".
    const std::string& name() const { return label; }
    const Metadata& metadata() const { return strings; }

    // Up to `count` frames into the two channels (a mono file into both); the number read, 0 at
    // the end or on a read error (then `failed()`).
    std::size_t read(double* left, double* right, std::size_t count);
    bool failed() const { return readError; }

private:
    AudioReader() = default;
    sf_private_tag* file = nullptr;
    std::string label;
    int rate = 0;
    int channelCount = 0;
    std::uint64_t frameCount = 0;
    std::uint64_t promised = 0;
    std::uint64_t endOfHeader = 0;  // the frames libsndfile expects: an error before them is a cut
    std::uint64_t readCount = 0;
    bool readError = false;
    Metadata strings;
    double interleaved[2 * 4096];
};

class AudioWriter {
public:
    // Writes the format's channels into the open descriptor `fd` (which it closes) in `format`
    // (for one, the mean of the two it is given), with the `strings` the container holds; `name`
    // is for messages. No time stamp in the header (no PEAK
    // chunk where libsndfile lets it be left out, a cleared time elsewhere), so that equal renders
    // are equal bytes.
    static std::unique_ptr<AudioWriter> open(int fd, const std::string& name, const OutputFormat& format,
                                             int sampleRate, const Metadata& strings, std::string& error);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // False once anything could not be written, or the file reached its container's limit: then
    // `error` says why.
    bool write(const double* left, const double* right, std::size_t count);
    // Finishes the header; false, with the reason, if anything could not be written.
    bool close(std::string& error);
    const std::string& error() const { return failure; }

    // Samples beyond full scale (in every format: an integer one clips them, a float one keeps
    // them, a codec clips them), and the largest magnitude written.
    std::uint64_t samplesOver() const { return over; }
    double peak() const { return largest; }
    std::uint64_t frames() const { return written; }

private:
    AudioWriter() = default;
    bool fail(const std::string& reason);
    bool limitReached();
    sf_private_tag* file = nullptr;
    std::unique_ptr<WavWriter> wav;
    std::optional<Quantizer> quantizer;
    int descriptor = -1;
    std::string label;
    OutputFormat format;
    bool regularFile = false;
    int patchDescriptor = -1;
    std::uint64_t over = 0;
    double largest = 0.0;
    std::uint64_t written = 0;
    std::string failure;
    double interleaved[2 * 4096];
    std::int32_t integers[2 * 4096];
};

// libsndfile's reason without its "System error : " prefix and final period.
std::string libraryReason(sf_private_tag* file);

}  // namespace mistvale::tools
