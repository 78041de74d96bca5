// The block sizes a host may choose, as the tests try them: single frames, small odd blocks, the
// engine's chunk size, a typical host block, and a long run of random sizes. Any of them must give
// the same output as any other.
#pragma once

#include "tests/support/seeded_random.h"

#include <vector>

namespace mistvale::tests {

inline std::vector<std::vector<int>> blockSplits()
{
    SeededRandom random(77);
    std::vector<int> randomSizes;
    for (int i = 0; i < 200; ++i) randomSizes.push_back(1 + static_cast<int>(random.nextBits() % 700));
    return {{1}, {7}, {64}, {512}, randomSizes};
}

}  // namespace mistvale::tests
