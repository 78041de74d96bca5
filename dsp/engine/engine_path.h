// The code that runs the network: SSE2, which every target has, AVX or AVX-512 where the
// processor runs it. The sound is the same to the last bit on each.
#pragma once

#include <cstdint>

namespace mistvale::dsp {

enum class EnginePath : std::uint32_t { sse2, avx, avx512 };

// The widest path the processor and its operating system run: AVX-512, else AVX, else SSE2.
EnginePath fastestPath();

// The widest path the processor runs that is no wider than the one wanted.
EnginePath runnablePath(EnginePath wanted);

}  // namespace mistvale::dsp
