// The plug-in file calls the rand() of the process that loads it: this program defines it, and
// exports it (its target has ENABLE_EXPORTS), so that the dynamic linker binds every plug-in's
// call here, ahead of the C library's.
#include "tests/release/pinned_noise_seeds.h"

namespace mistvale::tests {
namespace {
bool nextIsLeft = true;
}  // namespace
}  // namespace mistvale::tests

extern "C" int rand()
{
    using namespace mistvale::tests;
    const int draw = nextIsLeft ? kGoldenDrawL : kGoldenDrawR;
    nextIsLeft = !nextIsLeft;
    return draw;
}

namespace mistvale::tests {

bool pinNoiseSeeds(std::string&)
{
    nextIsLeft = true;
    return true;
}

}  // namespace mistvale::tests
