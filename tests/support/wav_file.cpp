/*
 * Reads and writes stereo files as 32-bit floats, converting between libsndfile's interleaved
 * frames and the two channel vectors of Stereo<float>. The reader checks the channel count and the
 * frame count before it touches the caller's object. The writer fills a partial file, closes it,
 * and renames it to the final path only if each step succeeded.
 */
#include "tests/support/wav_file.h"

#include <cstdio>
#include <memory>
#include <sndfile.h>
#include <vector>

namespace {
// Lets unique_ptr close the file on every return of the reader; the deleter is not called for a
// null handle.
struct Closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using File = std::unique_ptr<SNDFILE, Closer>;
}  // namespace

bool readStereoFile(const std::string& path, StereoFile& file, std::string& error)
{
    SF_INFO info{};
    const File handle(sf_open(path.c_str(), SFM_READ, &info));
    if (!handle) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // Checked before the buffer is sized: a negative frame count would turn into a huge unsigned
    // one, and the buffer has room for two channels only.
    if (info.channels != 2 || info.frames < 0) {
        error = path + ": not a stereo file";
        return false;
    }
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * 2);
    if (sf_readf_float(handle.get(), interleaved.data(), info.frames) != info.frames) {
        error = path + ": truncated";
        return false;
    }
    // From here on nothing can be refused, so after a false return `file` still holds what the
    // caller put in it.
    file.rate = info.samplerate;
    file.audio = Stereo<float>(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < file.audio.frames(); ++i) {
        // Frame i sits at samples 2i and 2i + 1: frame 3 is samples 6 and 7.
        file.audio.left[i] = interleaved[2 * i];
        file.audio.right[i] = interleaved[2 * i + 1];
    }
    return true;
}

bool writeStereoWav(const std::string& path, const Stereo<float>& audio, int rate, std::string& error)
{
    const std::string partial = path + ".partial";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> interleaved;
    interleaved.reserve(audio.frames() * 2);
    for (std::size_t i = 0; i < audio.frames(); ++i)
        interleaved.insert(interleaved.end(), {audio.left[i], audio.right[i]});
    // A plain handle rather than File, because the result of sf_close is needed below.
    SNDFILE* handle = sf_open(partial.c_str(), SFM_WRITE, &info);
    if (!handle) {
        error = "cannot write " + partial + ": " + sf_strerror(nullptr);
        return false;
    }
    const auto frames = static_cast<sf_count_t>(audio.frames());
    const bool complete = sf_writef_float(handle, interleaved.data(), frames) == frames;
    // Closes the file even when the write came up short, and counts an error on closing as a
    // failed write.
    const bool written = sf_close(handle) == 0 && complete;
    if (!written || std::rename(partial.c_str(), path.c_str()) != 0) {
        // Leaves no partial file behind, and any earlier file at `path` stays in place.
        std::remove(partial.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}
