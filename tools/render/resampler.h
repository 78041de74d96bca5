// Sample-rate conversion for --process-rate, by libsoxr at its very-high quality (28 bits, linear
// phase): two channels, in pieces, with the filters' delay taken out, so that what comes out lines
// up with what went in (libsoxr gives about `count * to / from` frames for `count`, once flushed).
// libsoxr's scalar engine only: its SIMD engine, chosen by the processor's features, gives other
// last bits on another processor, and a render gives the same bytes on every machine.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct soxr;

namespace mistvale::tools {

// Makes every resampler of the process take libsoxr's scalar engine. Call it once, before any
// thread starts (it sets the variables libsoxr reads from the environment).
void useScalarResampling();

class Resampler {
public:
    // From `from` Hz to `to` Hz; null with the reason in `error`.
    static std::unique_ptr<Resampler> create(double from, double to, std::string& error);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Takes `count` frames and appends the frames that are ready to `outL` and `outR`; with
    // `last`, also everything still held. False with the reason in `error`.
    bool process(const double* left, const double* right, std::size_t count, bool last, std::vector<double>& outL,
                 std::vector<double>& outR, std::string& error);

private:
    Resampler() = default;
    soxr* state = nullptr;
    double ratio = 1.0;
};

}  // namespace mistvale::tools
