// The tests' one generator of test signals and random choices that must be the same on every
// target: a 32-bit linear congruential sequence (multiplier 1664525, increment 1013904223). The
// golden renders' inputs come from it, so the sequence must never change.
#pragma once

#include <cstdint>

namespace mistvale::tests {

class SeededRandom {
public:
    explicit SeededRandom(std::uint32_t seed) : state(seed) {}

    std::uint32_t nextBits() { return state = state * 1664525u + 1013904223u; }

    // The top 24 bits as a double in [-1, 1), exactly.
    double uniform() { return (nextBits() >> 8) / 8388608.0 - 1.0; }

private:
    std::uint32_t state;
};

}  // namespace mistvale::tests
