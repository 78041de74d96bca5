// Integer samples from the render's doubles: rounded to the nearest step (libsndfile's own
// conversion truncates, which leaves a quiet signal half a step low), after TPDF dither where
// the output asks for it, and clipped to the integer range. The dither's generator starts from
// one fixed seed for every output file, so that equal renders are equal bytes, alone or in a batch.
#pragma once

#include <cstdint>

namespace mistvale::tools {

class Quantizer {
public:
    // `bits` is 8, 16, 24 or 32.
    Quantizer(int bits, bool dither);

    // `x` on the full scale of -1 to 1, as an integer of `bits` bits (-2^(bits-1) to 2^(bits-1) - 1).
    std::int32_t operator()(double x);

private:
    // The sum of two uniform draws less one: triangular from -1 to 1 step, its mean 0.
    double triangular();
    double scale;
    double lowest, highest;
    bool dither;
    std::uint64_t state;
};

}  // namespace mistvale::tools
