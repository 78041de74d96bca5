// The containers the tool writes: every one libsndfile writes in stereo, named by an output's
// extension or by --type. libsndfile reports no limits of the fields in their headers, so the
// table keeps them: the bytes a container's size fields can describe, the frames its count fields
// can hold, and the rates its rate field can carry; the tool refuses a rate before rendering and
// stops before it writes a size that would wrap. A plain .wav is written by the tool itself (see
// wav_writer.h) while it fits in 4 GiB, and as RF64 when its length, bounded before the render,
// cannot fit.
#pragma once

#include <cstdint>
#include <string>

namespace mistvale::tools {

enum class SampleFormat { automatic, pcm8, pcm16, pcm24, pcm32, float32, float64 };

// "8", "16", "24", "32", "float" or "double"; false for anything else.
bool parseSampleFormat(const std::string& text, SampleFormat& format);

// What integer outputs get before they are rounded: TPDF dither by default for 8- and 16-bit
// outputs, none for 24- and 32-bit ones.
enum class Dither { automatic, none, tpdf };

// "none" or "tpdf"; false for anything else.
bool parseDither(const std::string& text, Dither& dither);

struct Container {
    const char* type;          // the --type name
    const char* extensions;    // the extensions that name it, blank-separated; the first is given to batch outputs
    const char* name;          // for messages
    int major;                 // libsndfile's major format
    int codec;                 // the one subformat of a codec container (Vorbis, Opus, MP3), else 0
    std::uint64_t byteLimit;   // bytes its size fields can describe (the file as written so far); 0: no limit
    std::uint64_t frameLimit;  // frames its count fields can hold; 0: no limit
    bool pipeWritable;         // written straight into a pipe; the others go through a scratch file
};

// The 32-bit size fields of AIFF and the rest are signed in their definitions (and libsndfile
// writes an AU past 2 GiB with an unknown size): 2 GiB less one byte. A count field of 32 bits
// is held to the same.
constexpr std::uint64_t kSigned32Limit = 0x7FFFFFFFu;
// A RIFF chunk's size is 32 bits without a sign: a plain WAV holds 4 GiB less one byte after its
// first 8 bytes.
constexpr std::uint64_t kRiffLimit = 0xFFFFFFFFu;

// The container `type` names (a --type value), or null.
const Container* containerOfType(const std::string& type);
// The extension of `name` (after the last dot of its last part), in lower case; "" for none.
std::string extensionOf(const std::string& name);
// The container the extension of `name` names, or null.
const Container* containerOfName(const std::string& name);
// The --type names, blank-separated, for messages and help.
std::string containerTypes();
// Every container, in the order of containerTypes().
const Container* containersBegin();
const Container* containersEnd();

// The first extension of `container`, for a batch output that --type names.
std::string outputExtension(const Container& container);

// The rates a container's rate field or codec takes: "" if `rate` is fine, else the reason in one
// line.
std::string rateRefusal(const Container& container, int rate);

struct OutputFormat {
    const Container* container = nullptr;
    int fileFormat = 0;           // libsndfile's major | subformat (SF_FORMAT_WAV: the tool's own plain WAV)
    int integerBits = 0;          // 8, 16, 24 or 32 for integer samples (rounded, clipped), 0 for float or a codec
    bool dither = false;          // TPDF dither before the rounding
    int channels = 2;             // 1: the mean of the two outputs
    int bytesPerFrame = 0;        // of the samples, every channel; 0 for a codec
    std::uint64_t sizeLimit = 0;  // bytes the file may reach while it is written; 0: no limit
    std::string limitHint;        // what to use for more, for the message at the limit
};

// The format for `container`, `format` and `dither`, or a null container with the reason in
// `error` (a sample format the container cannot hold; dither asked of a float output).
// `automatic` is 32-bit float where the container has it, else 24-bit, else 16-bit PCM, or the
// codec. `channels` is 1 or 2. The limit is the container's, lowered to `testLimit` (when not 0)
// so that a test can reach it.
OutputFormat outputFormat(const Container& container, SampleFormat format, Dither dither, int channels,
                          std::uint64_t testLimit, std::string& error);

// For a .wav, once the output's length is bounded: the plain WAV while `boundFrames` fit in it,
// else RF64 (libsndfile's, without a size limit). `boundFrames` 0 means the length is not known
// (a stream): the plain WAV, which stops at its limit. Other containers are left as they are.
OutputFormat settleLength(const OutputFormat& format, std::uint64_t boundFrames, std::uint64_t testLimit);

// Whether `frames` frames of samples already exceed the container's limit: "" if they fit, else the
// reason in one line (for an input too long for its output before anything is rendered).
std::string lengthRefusal(const OutputFormat& format, std::uint64_t frames);

}  // namespace mistvale::tools
