// A failed check is a crash to libFuzzer: it keeps the input and stops.
#pragma once

#include "tests/support/output_bounds.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace mistvale::fuzz {

using namespace tests;

// A sane block (every parameter in [0, 1], the input in [-1, 1]) never comes out louder than the
// share `dryGain` of its input plus the saturation ceiling and what the dither may add. A host
// bypass, or its fade, passes the input whole: 1 then.
template <typename Sample>
void checkOutputBounded(const std::vector<Sample>& dryL, const std::vector<Sample>& dryR, Sample* const* outputs,
                        std::size_t frames, double dryGain)
{
    for (std::size_t i = 0; i < frames; ++i) {
        const double boundL = dryGain * std::fabs(static_cast<double>(dryL[i])) + kSaturationCeiling + kDitherAllowance;
        const double boundR = dryGain * std::fabs(static_cast<double>(dryR[i])) + kSaturationCeiling + kDitherAllowance;
        FUZZ_CHECK(std::fabs(static_cast<double>(outputs[0][i])) <= boundL);
        FUZZ_CHECK(std::fabs(static_cast<double>(outputs[1][i])) <= boundR);
    }
}

}  // namespace mistvale::fuzz
