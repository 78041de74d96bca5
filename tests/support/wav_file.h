// Stereo audio files through libsndfile, for the tests that hand audio to outside programs
// (Ardour, lv2apply, the render tool) and read what they wrote.
#pragma once

#include "tests/support/stereo.h"

#include <string>

struct StereoFile {
    Stereo<float> audio;
    int rate = 0;
};

// Any stereo file libsndfile reads, as floats; false with the reason in `error` if it cannot be
// read, is not stereo, or holds fewer frames than its header promises.
bool readStereoFile(const std::string& path, StereoFile& file, std::string& error);

// A stereo 32-bit float WAV file, written beside `path` and renamed into place once complete.
bool writeStereoWav(const std::string& path, const Stereo<float>& audio, int rate, std::string& error);
