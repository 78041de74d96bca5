// Audio files through libsndfile: any file it reads (WAV in every sample format, extensible WAV,
// AIFF, FLAC, Ogg Vorbis, ...) of one or two channels, read in pieces; written in the container
// that the output name's extension names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct sf_private_tag;

enum class SampleFormat { automatic, pcm16, pcm24, pcm32, float32, float64 };

// "16", "24", "32", "float" or "double"; false for anything else.
bool parseSampleFormat(const std::string& text, SampleFormat& format);

class AudioReader {
public:
    // Null, with one line of reason in `error`, for a file that is missing, unreadable, not audio,
    // empty, or of more than two channels.
    static std::unique_ptr<AudioReader> open(const std::string& path, std::string& error);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    int sampleRate() const { return rate; }
    std::uint64_t frames() const { return frameCount; }

    // Up to `count` frames into the two channels (a mono file into both); the number read, 0 at
    // the end or on a read error (then `failed()`).
    std::size_t read(double* left, double* right, std::size_t count);
    bool failed() const { return readError; }

private:
    AudioReader() = default;
    sf_private_tag* file = nullptr;
    int rate = 0;
    int channelCount = 0;
    std::uint64_t frameCount = 0;
    bool readError = false;
    double interleaved[2 * 4096];
};

class AudioWriter {
public:
    // Writes two channels into the open file `fd` (which it closes) in `fileFormat`, from
    // soundFileFormat; `name` is for messages.
    static std::unique_ptr<AudioWriter> open(int fd, const std::string& name, int fileFormat, int sampleRate,
                                             std::string& error);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    bool write(const double* left, const double* right, std::size_t count);
    // Finishes the header; false, with the reason, if anything could not be written.
    bool close(std::string& error);

private:
    AudioWriter() = default;
    sf_private_tag* file = nullptr;
    bool writeError = false;
    double interleaved[2 * 4096];
};

// The libsndfile format for `name` and `format`, or 0 with the reason in `error` (an unknown
// extension, or a sample format the container cannot hold). The container is the extension's:
// .wav, .w64, .rf64, .aif/.aiff, .caf, .au, .flac or .ogg; `automatic` is 32-bit float where the
// container has it, else 24-bit (FLAC) or Vorbis (Ogg).
int soundFileFormat(const std::string& name, SampleFormat format, std::string& error);
