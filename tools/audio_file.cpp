/*
 * Reads and writes sound files through libsndfile, passing samples in blocks between its
 * interleaved frames and separate left and right arrays. For output, soundFileFormat first turns a
 * file name and sample format into the code that AudioWriter::open needs; write then takes the
 * samples, and close finishes the file and reports the outcome. The opening functions explain a
 * failure in `error`, while failures during reading or writing set a flag that stays set. Each
 * object owns its libsndfile handle, and its destructor closes whatever is still open.
 */
#include "tools/audio_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string lowerExtension(const std::string& name)
{
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder, so "take.1/room" has no extension, while
    // "take.1/room.WAV" gives "wav".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = name.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes;
    // hence the cast.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

const char* formatName(SampleFormat format)
{
    switch (format) {
    case SampleFormat::pcm16: return "16-bit";
    case SampleFormat::pcm24: return "24-bit";
    case SampleFormat::pcm32: return "32-bit integer";
    case SampleFormat::float32: return "float";
    case SampleFormat::float64: return "double";
    default: return "automatic";
    }
}

}  // namespace

// `format` is left as it was when the text is not recognised.
bool parseSampleFormat(const std::string& text, SampleFormat& format)
{
    if (text == "16")
        format = SampleFormat::pcm16;
    else if (text == "24")
        format = SampleFormat::pcm24;
    else if (text == "32")
        format = SampleFormat::pcm32;
    else if (text == "float")
        format = SampleFormat::float32;
    else if (text == "double")
        format = SampleFormat::float64;
    else
        return false;
    return true;
}

// Works in three steps: the extension picks the container, the sample format picks the encoding,
// and libsndfile is asked whether the two go together. Zero can stand for failure because a real
// code always has container bits set.
int soundFileFormat(const std::string& name, SampleFormat format, std::string& error)
{
    const std::string ext = lowerExtension(name);
    int major = 0;
    if (ext == "wav" || ext == "wave")
        major = SF_FORMAT_WAV;
    else if (ext == "w64")
        major = SF_FORMAT_W64;
    else if (ext == "rf64")
        major = SF_FORMAT_RF64;
    else if (ext == "aif" || ext == "aiff" || ext == "aifc")
        major = SF_FORMAT_AIFF;
    else if (ext == "caf")
        major = SF_FORMAT_CAF;
    else if (ext == "au" || ext == "snd")
        major = SF_FORMAT_AU;
    else if (ext == "flac")
        major = SF_FORMAT_FLAC;
    else if (ext == "ogg" || ext == "oga")
        major = SF_FORMAT_OGG;
    else {
        error = "cannot tell the audio format of " + name +
                " from its extension (use .wav, .w64, .rf64, .aiff, .caf, .au, .flac or .ogg)";
        return 0;
    }
    int sub = 0;
    switch (format) {
    case SampleFormat::pcm16: sub = SF_FORMAT_PCM_16; break;
    case SampleFormat::pcm24: sub = SF_FORMAT_PCM_24; break;
    case SampleFormat::pcm32: sub = SF_FORMAT_PCM_32; break;
    case SampleFormat::float32: sub = SF_FORMAT_FLOAT; break;
    case SampleFormat::float64: sub = SF_FORMAT_DOUBLE; break;
    case SampleFormat::automatic:
        // FLAC has no floating-point encoding and Ogg gets Vorbis, so these two leave the float
        // default.
        sub = major == SF_FORMAT_FLAC ? SF_FORMAT_PCM_24 : major == SF_FORMAT_OGG ? SF_FORMAT_VORBIS : SF_FORMAT_FLOAT;
        break;
    }
    // Caught ahead of the general check so that the message can name the option to leave out.
    if (major == SF_FORMAT_OGG && format != SampleFormat::automatic) {
        error = "Ogg files hold Vorbis, not " + std::string(formatName(format)) + " samples: leave out --bits";
        return 0;
    }
    // sf_format_check judges a whole SF_INFO, so a rate and channel count have to be filled in
    // too; only the format is returned.
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = major | sub;
    // This refuses pairs such as FLAC with float samples.
    if (!sf_format_check(&info)) {
        error = "the ." + ext + " container cannot hold " + formatName(format) + " samples";
        return 0;
    }
    return major | sub;
}

std::unique_ptr<AudioReader> AudioReader::open(const std::string& path, std::string& error)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    // Opening a folder read-only can succeed, so it is told apart here to give a clear reason.
    if (S_ISDIR(status.st_mode)) {
        error = path + ": is a folder, not an audio file";
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    // Nothing owns the descriptor yet, so this path has to close it by hand.
    if (status.st_size == 0) {
        ::close(fd);
        error = path + ": the file is empty";
        return nullptr;
    }
    SF_INFO info{};
    // SF_TRUE gives libsndfile the descriptor, to be closed along with the sound file.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file) {
        // There is no handle to ask after a failed open; a null one yields the library's latest
        // error.
        error = path + ": not an audio file libsndfile reads (" + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    // The reader takes the handle before the checks below, so each early return closes it through
    // the destructor. The constructor is private, which rules out make_unique.
    std::unique_ptr<AudioReader> reader(new AudioReader);
    reader->file = file;
    if (info.channels != 1 && info.channels != 2) {
        error = path + ": has " + std::to_string(info.channels) + " channels; only mono and stereo are rendered";
        return nullptr;
    }
    if (info.frames <= 0) {
        error = path + ": holds no audio frames";
        return nullptr;
    }
    if (info.samplerate <= 0) {
        error = path + ": has no valid sample rate";
        return nullptr;
    }
    reader->rate = info.samplerate;
    reader->channelCount = info.channels;
    reader->frameCount = static_cast<std::uint64_t>(info.frames);
    return reader;
}

AudioReader::~AudioReader()
{
    if (file) sf_close(file);
}

std::size_t AudioReader::read(double* left, double* right, std::size_t count)
{
    std::size_t done = 0;
    // The buffer's 8192 values make 4096 stereo frames, so a request for 10000 frames is read as
    // 4096, 4096 and 1808. Mono files use the same block size and half the buffer.
    const std::size_t perRead = sizeof interleaved / sizeof interleaved[0] / 2;
    while (done < count) {
        const std::size_t want = std::min(perRead, count - done);
        const sf_count_t got = sf_readf_double(file, interleaved, static_cast<sf_count_t>(want));
        // Nothing read means either the end or an error, and only sf_error tells which. Frames
        // from earlier blocks still count in the result.
        if (got <= 0) {
            if (sf_error(file) != SF_ERR_NO_ERROR) readError = true;
            break;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            // With one channel both indices are the same, which copies mono to both sides. In
            // stereo, frame 3 comes from values 6 and 7.
            left[done + static_cast<std::size_t>(i)] = interleaved[channelCount * i];
            right[done + static_cast<std::size_t>(i)] = interleaved[channelCount * i + channelCount - 1];
        }
        // Advances by what arrived, not by what was asked for, so a short block is followed by
        // another read without a gap.
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::unique_ptr<AudioWriter> AudioWriter::open(int fd, const std::string& name, int fileFormat, int sampleRate,
                                               std::string& error)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = fileFormat;
    // As in the reader, SF_TRUE passes the descriptor to libsndfile, so the caller must not close
    // it after a successful open.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        error = "cannot write " + name + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // Integer formats clip a sample beyond full scale instead of wrapping it round.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    std::unique_ptr<AudioWriter> writer(new AudioWriter);
    writer->file = file;
    return writer;
}

AudioWriter::~AudioWriter()
{
    if (file) sf_close(file);
}

// Once a block fails, the loop stops and later calls write nothing and return false, so a caller
// may also leave the check to close.
bool AudioWriter::write(const double* left, const double* right, std::size_t count)
{
    const std::size_t perWrite = sizeof interleaved / sizeof interleaved[0] / 2;
    for (std::size_t at = 0; at < count && !writeError; at += perWrite) {
        const std::size_t n = std::min(perWrite, count - at);
        for (std::size_t i = 0; i < n; ++i) {
            interleaved[2 * i] = left[at + i];
            interleaved[2 * i + 1] = right[at + i];
        }
        // The count is in frames, not single values; fewer than asked for means the write failed.
        if (sf_writef_double(file, interleaved, static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n))
            writeError = true;
    }
    return !writeError;
}

// Must be the last call on the writer, as it gives up the handle. The destructor closes too, but
// cannot report a failure.
bool AudioWriter::close(std::string& error)
{
    if (!writeError) sf_write_sync(file);
    // Closing happens even after a failed write, to release the descriptor, and its result reveals
    // errors that surface only while finishing the file.
    const int result = sf_close(file);
    // Cleared so that the destructor does not close the handle a second time.
    file = nullptr;
    if (writeError || result != 0) {
        error = "writing the audio failed (is the disk full?)";
        return false;
    }
    return true;
}
