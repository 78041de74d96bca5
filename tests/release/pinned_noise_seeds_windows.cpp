// A Windows plug-in calls msvcrt's rand(), whose state is that of the thread: this program seeds
// it as the instance is made. msvcrt steps state = state * 214013 + 2531011 and draws bits 16 to
// 30 of it; from this seed (found by trying every one) the first two draws are the golden ones.
#include "tests/release/pinned_noise_seeds.h"

#include <cstdlib>

namespace mistvale::tests {

using namespace dsp;

namespace {
constexpr unsigned kSeedOfTheGoldenDraws = 343857463u;
}  // namespace

bool pinNoiseSeeds(std::string& error)
{
    std::srand(kSeedOfTheGoldenDraws);
    const int left = std::rand(), right = std::rand();
    if (left != kGoldenDrawL || right != kGoldenDrawR) {
        error = "this C runtime's rand() is not msvcrt's: srand(" + std::to_string(kSeedOfTheGoldenDraws) + ") draws " +
                std::to_string(left) + " and " + std::to_string(right);
        return false;
    }
    std::srand(kSeedOfTheGoldenDraws);
    return true;
}

}  // namespace mistvale::tests
