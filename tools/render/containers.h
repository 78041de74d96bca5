// The containers the tool writes: every one libsndfile writes in stereo, named by an output's
// extension or by --type. libsndfile reports no size limits, so the table keeps them: a container
// whose size fields are 32-bit cannot describe a longer file, and the tool stops before it writes
// one. A plain .wav is written as RF64 with libsndfile's automatic downgrade: a plain WAV while it
// fits in 4 GiB, RF64 beyond.
#pragma once

#include <cstdint>
#include <string>

enum class SampleFormat { automatic, pcm16, pcm24, pcm32, float32, float64 };

// "16", "24", "32", "float" or "double"; false for anything else.
bool parseSampleFormat(const std::string& text, SampleFormat& format);

struct Container {
    const char* type;         // the --type name
    const char* extensions;   // the extensions that name it, blank-separated; the first is given to batch outputs
    const char* name;         // for messages
    int major;                // libsndfile's major format
    int codec;                // the one subformat of a codec container (Vorbis, Opus, MP3), else 0
    std::uint64_t sizeLimit;  // bytes its size fields can describe; 0: no limit
    bool pipeWritable;        // libsndfile writes it to a pipe; the others go through a temporary file
};

// The 32-bit size fields of AIFF and the rest are signed in their definitions (and libsndfile
// writes an AU past 2 GiB with an unknown size): 2 GiB less one byte.
constexpr std::uint64_t kSigned32Limit = 0x7FFFFFFFu;

// The container `type` names (a --type value), or null.
const Container* containerOfType(const std::string& type);
// The container the extension of `name` names, or null.
const Container* containerOfName(const std::string& name);
// The --type names, blank-separated, for messages and help.
std::string containerTypes();

// The first extension of `container`, for a batch output that --type names.
std::string outputExtension(const Container& container);

// The rates a codec takes: "" if `rate` is fine, else the reason in one line.
std::string rateRefusal(const Container& container, int rate);

struct OutputFormat {
    const Container* container = nullptr;
    int fileFormat = 0;  // libsndfile's major | subformat
    bool clips = false;  // integer samples: values beyond full scale are clipped
    std::uint64_t sizeLimit = 0;
};

// The format for `container` and `format`, or a null container with the reason in `error` (a
// sample format the container cannot hold). `automatic` is 32-bit float where the container has
// it, else 24-bit, else 16-bit PCM, or the codec. The limit is the container's, lowered to
// `testLimit` (when not 0) so that a test can reach it.
OutputFormat outputFormat(const Container& container, SampleFormat format, std::uint64_t testLimit, std::string& error);
