// The path the engine tests run the engine on. The test command runs them once on each path
// (MISTVALE_TEST_PATH=sse2, then avx, then avx512); without the variable they take the fastest
// path this machine runs. On a machine without AVX (or AVX-512) the runs of that path say so and
// skip every test.
#pragma once

#include "dsp/engine/engine_state.h"
#include "dsp/simd/processor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace mistvale::tests {

using namespace dsp;

inline EnginePath testedPath()
{
    const char* named = std::getenv("MISTVALE_TEST_PATH");
    if (!named) return fastestPath();
    if (std::strcmp(named, "sse2") == 0) return EnginePath::sse2;
    if (std::strcmp(named, "avx") == 0) return EnginePath::avx;
    if (std::strcmp(named, "avx512") == 0) return EnginePath::avx512;
    std::fprintf(stderr, "MISTVALE_TEST_PATH=%s: not a path (sse2, avx or avx512)\n", named);
    std::exit(2);
}

// A skip from here stops every test but reports them passed: the line in GoogleTest's own skip
// format is what CTest reads them as skipped by.
class TestedPathEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const EnginePath path = testedPath();
        if (runnablePath(path) == path) return;
        std::printf("[  SKIPPED ] %s path: this processor (or its system) does not run %s\n",
                    path == EnginePath::avx ? "AVX" : "AVX-512", path == EnginePath::avx ? "AVX" : "AVX-512");
        GTEST_SKIP();
    }
};

inline ::testing::Environment* const kTestedPathEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestedPathEnvironment);

}  // namespace mistvale::tests
