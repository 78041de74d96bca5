/*
 * Moves audio between files and separate left and right channels through libsndfile. Reading
 * deinterleaves doubles in batches until the library gives no more frames; writing interleaves
 * floats into a temporary neighbour that takes the target's name only after a successful close.
 * Two converters link this form to the float stereo buffers.
 */
#include "tests/support/audio_file.h"

#include <cstdio>

namespace mistvale::tests {

bool readAudioFile(const std::string& path, AudioFile& file, std::string& error)
{
    SF_INFO info{};
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    if (!handle) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    file = AudioFile{};
    file.rate = info.samplerate;
    file.channels = info.channels;
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<double> interleaved(4096 * channels);
    for (sf_count_t n; (n = sf_readf_double(handle, interleaved.data(), 4096)) > 0;) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            file.left.push_back(interleaved[i * channels]);
            // The last channel of the frame: index 0 again for mono, so both sides match, and
            // index 5 for six channels.
            file.right.push_back(interleaved[i * channels + channels - 1]);
        }
    }
    sf_close(handle);
    // SF_COUNT_MAX stands for a length the header leaves open, so there is no count to compare
    // with.
    if (info.frames != SF_COUNT_MAX && static_cast<sf_count_t>(file.frames()) != info.frames) {
        error = path + ": truncated";
        return false;
    }
    return true;
}

bool writeAudioFile(const std::string& path, const AudioFile& file, std::string& error, int format)
{
    const std::string partial = path + ".partial";
    SF_INFO info{};
    info.samplerate = file.rate;
    info.channels = file.channels;
    info.format = format;
    std::vector<float> interleaved;
    for (std::size_t i = 0; i < file.frames(); ++i) {
        interleaved.push_back(static_cast<float>(file.left[i]));
        if (file.channels == 2) interleaved.push_back(static_cast<float>(file.right[i]));
    }
    SNDFILE* handle = sf_open(partial.c_str(), SFM_WRITE, &info);
    if (!handle) {
        error = "cannot write " + partial + ": " + sf_strerror(nullptr);
        return false;
    }
    const auto frames = static_cast<sf_count_t>(file.frames());
    const bool complete = sf_writef_float(handle, interleaved.data(), frames) == frames;
    // sf_close comes first in the condition so that the handle is closed even after a short write.
    const bool written = sf_close(handle) == 0 && complete;
    if (!written || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

AudioFile stereoFile(const Stereo<float>& audio, int rate)
{
    AudioFile file;
    file.rate = rate;
    file.left.assign(audio.left.begin(), audio.left.end());
    file.right.assign(audio.right.begin(), audio.right.end());
    return file;
}

// Takes mono files as well, since reading fills both sides. `left` sets the frame count, so
// `right` must be at least as long.
Stereo<float> stereoFloats(const AudioFile& file)
{
    Stereo<float> audio(file.frames());
    for (std::size_t i = 0; i < file.frames(); ++i) {
        audio.left[i] = static_cast<float>(file.left[i]);
        audio.right[i] = static_cast<float>(file.right[i]);
    }
    return audio;
}

}  // namespace mistvale::tests
