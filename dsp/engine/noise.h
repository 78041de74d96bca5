// Two 32-bit xorshift generators (shift triple 13, 17, 5), one per channel. They advance once per
// processed frame on both paths; the input guard draws its replacement for near-silent input from
// them and the float path's dither its noise.
#pragma once

#include <cstdint>

namespace mistvale::dsp {

constexpr std::uint32_t kSeedThreshold = 16386;

inline void advanceNoise(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
}

// The negated draw, drawn again while it falls below the threshold (that is, only for a draw of 0),
// so a state is never 0 and a generator never sticks.
template <typename Draw>
std::uint32_t seedNoise(Draw draw)
{
    std::uint32_t state;
    do {
        state = 0u - static_cast<std::uint32_t>(draw());
    } while (state < kSeedThreshold);
    return state;
}

}  // namespace mistvale::dsp
