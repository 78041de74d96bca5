#include "tools/render/audio_file.h"

#include "tools/render/declared_length.h"
#include "tools/render/header_time_stamps.h"
#include "tools/render/utf8_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mistvale::tools {

std::string libraryReason(SNDFILE* file)
{
    std::string reason = sf_strerror(file);
    const std::string prefix = "System error : ";
    if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return reason;
}

namespace {

constexpr int kCarriedStrings[] = {SF_STR_TITLE, SF_STR_COPYRIGHT, SF_STR_ARTIST,      SF_STR_COMMENT, SF_STR_DATE,
                                   SF_STR_ALBUM, SF_STR_LICENSE,   SF_STR_TRACKNUMBER, SF_STR_GENRE};
// Longer strings are cut: a header holds a title, not a book.
constexpr std::size_t kLongestString = 1023;

// The bytes of a sample of `format`'s subformat, or 0 where that is not fixed.
int sampleBytes(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
    }
}

// Whether the length libsndfile read from a stream's header is a placeholder: the size a
// streaming writer puts in a 32-bit field, or a count no stream holds.
bool placeholderLength(const SF_INFO& info)
{
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const auto frames = static_cast<std::uint64_t>(info.frames);
    if (frames >= (1ull << 40)) return true;  // days at the highest rate: an "unknown" turned into a count
    const bool sizes64 = major == SF_FORMAT_RF64 || major == SF_FORMAT_W64 || major == SF_FORMAT_CAF;
    const int bytes = sampleBytes(info.format);
    return !sizes64 && bytes && placeholderSize(frames * static_cast<std::uint64_t>(bytes * info.channels));
}

}  // namespace

std::unique_ptr<AudioReader> AudioReader::open(const std::string& path, std::string& error)
{
    const bool standardInput = isStandardStream(path);
    const std::string name = standardInput ? "the standard input" : path;
    int fd = 0;
    struct stat status {};
    if (standardInput) {
        if (fstat(0, &status) != 0) {
            error = name + ": " + std::strerror(errno);
            return nullptr;
        }
    } else {
        if (stat(path.c_str(), &status) != 0) {
            error = path + ": " + std::strerror(errno);
            return nullptr;
        }
        if (S_ISDIR(status.st_mode)) {
            error = path + ": is a folder, not an audio file";
            return nullptr;
        }
        // A FIFO waits here for its writer, as any reader of one does.
        fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY);
        if (fd < 0) {
            error = path + ": " + std::strerror(errno);
            return nullptr;
        }
    }
    if (isatty(fd)) {
        if (!standardInput) ::close(fd);
        error = name + ": is a terminal; give a file, or pipe the audio in";
        return nullptr;
    }
    // Only a regular file's size says it is empty; a pipe's or a device's says nothing.
    const bool regular = S_ISREG(status.st_mode);
    if (regular && status.st_size == 0) {
        if (!standardInput) ::close(fd);
        error = name + ": the file is empty";
        return nullptr;
    }
    const std::uint64_t declared = regular ? declaredFrames(fd) : 0;
    SF_INFO info{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, standardInput ? SF_FALSE : SF_TRUE);
    if (!file) {
        error = name + ": not an audio file libsndfile reads (" + libraryReason(nullptr) + ")";
        return nullptr;
    }
    std::unique_ptr<AudioReader> reader(new AudioReader);
    reader->file = file;
    reader->label = name;
    if (info.channels != 1 && info.channels != 2) {
        error = name + ": has " + std::to_string(info.channels) + " channels; only mono and stereo are rendered";
        return nullptr;
    }
    if (regular && info.frames <= 0) {
        error = name + ": holds no audio frames";
        return nullptr;
    }
    // The tail is measured in seconds: a rate far out of range would render for hours.
    if (info.samplerate < kMinimumRate || info.samplerate > kMaximumRate) {
        error = name + ": its sample rate of " + std::to_string(info.samplerate) + " Hz is outside " +
                std::to_string(kMinimumRate) + " to " + std::to_string(kMaximumRate) + " Hz";
        return nullptr;
    }
    reader->rate = info.samplerate;
    reader->channelCount = info.channels;
    // A stream's length is what its header says, if anything: libsndfile reports it, the most, or
    // the placeholder of a writer that could not go back to its header. A regular file's length is
    // what it holds (libsndfile trims it), and its header's promise is read from the header.
    const bool told = info.frames > 0 && info.frames < SF_COUNT_MAX;
    const bool lengthKnown = told && (regular || !placeholderLength(info));
    reader->frameCount = lengthKnown ? static_cast<std::uint64_t>(info.frames) : 0;
    reader->endOfHeader = told ? static_cast<std::uint64_t>(info.frames) : 0;
    reader->promised = regular ? std::max(declared, reader->frameCount) : 0;
    for (const int id : kCarriedStrings)
        if (const char* text = sf_get_string(file, id); text && *text)
            reader->strings.emplace_back(id, cutText(text, kLongestString));
    return reader;
}

AudioReader::~AudioReader()
{
    if (file) sf_close(file);
}

std::size_t AudioReader::read(double* left, double* right, std::size_t count)
{
    std::size_t done = 0;
    const std::size_t perRead = sizeof interleaved / sizeof interleaved[0] / 2;
    while (done < count) {
        const std::size_t want = std::min(perRead, count - done);
        const sf_count_t got = sf_readf_double(file, interleaved, static_cast<sf_count_t>(want));
        if (got <= 0) {
            // A file that ends before its header's length is reported as truncated, not failed.
            const int error = sf_error(file);
            if (error != SF_ERR_NO_ERROR && readCount + done >= std::max(promised, endOfHeader)) readError = true;
            break;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            left[done + static_cast<std::size_t>(i)] = interleaved[channelCount * i];
            right[done + static_cast<std::size_t>(i)] = interleaved[channelCount * i + channelCount - 1];
        }
        done += static_cast<std::size_t>(got);
    }
    readCount += done;
    return done;
}

std::unique_ptr<AudioWriter> AudioWriter::open(int fd, const std::string& name, const OutputFormat& format,
                                               int sampleRate, const Metadata& strings, std::string& error)
{
    struct stat status {};
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    std::unique_ptr<AudioWriter> writer(new AudioWriter);
    writer->descriptor = fd;
    writer->label = name;
    writer->format = format;
    writer->regularFile = regular;
    if (format.integerBits) writer->quantizer.emplace(format.integerBits, format.dither);
    const int sub = format.fileFormat & SF_FORMAT_SUBMASK;
    if ((format.fileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
        writer->wav = std::make_unique<WavWriter>(fd, sampleRate, format.channels, format.integerBits,
                                                  sub == SF_FORMAT_DOUBLE ? 8 : 4, strings, format.sizeLimit);
        return writer;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = format.channels;
    info.format = format.fileFormat;
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        writer->descriptor = -1;  // closed by libsndfile
        error = "cannot write " + name + ": " + libraryReason(nullptr);
        return nullptr;
    }
    writer->file = file;
    // A descriptor of its own, to clear the header's time stamps once libsndfile has closed the file.
    if (regular) writer->patchDescriptor = dup(fd);
    // The PEAK chunk carries the time of writing: without it, equal renders are equal bytes.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Where the container holds them; the others refuse each one, which costs nothing.
    for (const auto& [id, text] : strings) sf_set_string(file, id, text.c_str());
    return writer;
}

AudioWriter::~AudioWriter()
{
    if (file) sf_close(file);
    if (wav && descriptor >= 0) ::close(descriptor);
    if (patchDescriptor >= 0) ::close(patchDescriptor);
}

bool AudioWriter::fail(const std::string& reason)
{
    if (failure.empty()) failure = reason;
    return false;
}

bool AudioWriter::limitReached()
{
    return fail(label + " reached the " + std::to_string(format.sizeLimit) + " bytes that the " +
                format.container->name + " container can describe (" + format.limitHint + ")");
}

bool AudioWriter::write(const double* left, const double* right, std::size_t count)
{
    if (!failure.empty()) return false;
    const std::size_t perWrite = sizeof interleaved / sizeof interleaved[0] / 2;
    const auto channels = static_cast<std::size_t>(format.channels);
    for (std::size_t at = 0; at < count; at += perWrite) {
        const std::size_t n = std::min(perWrite, count - at);
        if (channels == 1) {
            for (std::size_t i = 0; i < n; ++i) interleaved[i] = 0.5 * (left[at + i] + right[at + i]);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                interleaved[2 * i] = left[at + i];
                interleaved[2 * i + 1] = right[at + i];
            }
        }
        for (std::size_t i = 0; i < channels * n; ++i) {
            const double magnitude = std::fabs(interleaved[i]);
            largest = std::fmax(largest, magnitude);
            if (magnitude > 1.0) ++over;
        }
        written += n;
        if (quantizer) {
            for (std::size_t i = 0; i < channels * n; ++i) integers[i] = (*quantizer)(interleaved[i]);
        }
        if (wav) {
            const bool written = quantizer ? wav->writeIntegers(integers, n) : wav->writeFloats(interleaved, n);
            if (written) continue;
            return wav->full() ? limitReached() : fail("cannot write " + label + ": " + std::strerror(errno));
        }
        sf_count_t done;
        if (quantizer) {
            // libsndfile takes integers on the full 32-bit scale and keeps their top bits: exact.
            const int shift = 32 - format.integerBits;
            for (std::size_t i = 0; i < channels * n; ++i)
                integers[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(integers[i]) << shift);
            done = sf_writef_int(file, integers, static_cast<sf_count_t>(n));
        } else {
            done = sf_writef_double(file, interleaved, static_cast<sf_count_t>(n));
        }
        if (done != static_cast<sf_count_t>(n)) return fail("cannot write " + label + ": " + libraryReason(file));
        // libsndfile writes each call through: the file's size is what has been written so far.
        struct stat status {};
        if (format.sizeLimit && regularFile && fstat(descriptor, &status) == 0 &&
            static_cast<std::uint64_t>(status.st_size) > format.sizeLimit)
            return limitReached();
    }
    return true;
}

bool AudioWriter::close(std::string& error)
{
    bool written = failure.empty();
    if (wav) {
        if (written && !wav->finish()) written = fail("cannot finish " + label + ": " + std::strerror(errno));
        const int fd = descriptor;
        descriptor = -1;
        if (::close(fd) != 0 && written) written = fail("cannot finish " + label + ": " + std::strerror(errno));
        if (!written) error = failure;
        return written;
    }
    if (written) {
        sf_write_sync(file);
        if (sf_error(file) != SF_ERR_NO_ERROR) written = fail("cannot write " + label + ": " + libraryReason(file));
    }
    const int result = sf_close(file);
    file = nullptr;
    if (written && result != 0) written = fail("cannot finish " + label + ": " + sf_error_number(result));
    if (written && patchDescriptor >= 0 && !clearTimeStamps(patchDescriptor, format.fileFormat))
        written = fail("cannot finish " + label + ": " + std::strerror(errno));
    if (!written) error = failure;
    return written;
}

}  // namespace mistvale::tools
