// Every instance of a plug-in draws its two noise seeds from the C runtime's rand() when it is
// made. Pinned, the draws give the golden renders' seeds, so that what a shipped plug-in file
// renders is held to the recorded hashes on every path, the float one with its dither included.
#pragma once

#include "tests/dsp/golden_renders.h"

#include <string>

namespace mistvale::tests {

using namespace dsp;

// The draws that seed the noise states kGoldenSeedL and kGoldenSeedR (a seed is the draw negated).
constexpr int kGoldenDrawL = static_cast<int>(0u - kGoldenSeedL);
constexpr int kGoldenDrawR = static_cast<int>(0u - kGoldenSeedR);

// The next instance made draws kGoldenDrawL, then kGoldenDrawR. False, with the reason, where the
// runtime cannot be made to.
bool pinNoiseSeeds(std::string& error);

}  // namespace mistvale::tests
