// Audio files through libsndfile, for the tests that hand audio to outside programs (Ardour,
// lv2apply, the render tool) and read what they wrote.
#pragma once

#include "tests/support/stereo.h"

#include <sndfile.h>
#include <string>
#include <vector>

namespace mistvale::tests {

// A mono or stereo file's samples as doubles (exact for every format up to 32-bit float); a
// mono file's one channel is both `left` and `right`.
struct AudioFile {
    int rate = 44100;
    int channels = 2;
    std::vector<double> left, right;
    std::size_t frames() const { return left.size(); }
};

// Any file libsndfile reads, to its end (a stream's header may leave the length open); of more
// than two channels, the first and the last. False with the reason in `error` if it cannot be
// read or holds fewer frames than its header promises.
bool readAudioFile(const std::string& path, AudioFile& file, std::string& error);

// The file's channels as 32-bit floats in the given format, written beside `path` and renamed
// into place once complete.
bool writeAudioFile(const std::string& path, const AudioFile& file, std::string& error,
                    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT);

AudioFile stereoFile(const Stereo<float>& audio, int rate);
Stereo<float> stereoFloats(const AudioFile& file);

}  // namespace mistvale::tests
