// Just enough RIFF/WAVE for the render tool: reads 16-, 24- and 32-bit PCM and 32- and 64-bit
// float files of one or two channels, writes two-channel 32- or 64-bit float files.
#pragma once

#include <string>
#include <vector>

struct StereoAudio {
    double sampleRate = 44100.0;
    std::vector<double> left;
    std::vector<double> right;
};

// False, with the reason in `error`, if the file cannot be read or is in a form not listed above.
bool readWav(const std::string& path, StereoAudio& audio, std::string& error);

// `bitsPerSample` is 32 or 64 (IEEE float).
bool writeWav(const std::string& path, const StereoAudio& audio, int bitsPerSample, std::string& error);
