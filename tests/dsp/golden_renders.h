// Fixed renders, hashed. Recorded once from output checked value by value, they catch any later
// change in the numbers at once: an optimisation, a compiler, a new target. The engine runs on
// fixed noise seeds, so the hashes are the same on every platform we build.
#pragma once

#include "dsp/chosen_values.h"
#include "tests/support/engine_harness.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace mistvale::tests {

using namespace dsp;

// goldenInput tests for Impulse and Noise and treats any other value as silence, so a new
// enumerator without its own branch there would compile and render silence.
enum class Signal { Impulse, Noise, Silence };

// The table fills this by position, so the field order matters: swapping the two hashes would
// still compile, and both comparisons would then fail.
struct GoldenRender {
    const char* name;
    float sampleRate;
    ParameterValues parameters;
    Signal signal;
    std::uint64_t floatHash;
    std::uint64_t doubleHash;
};

// About 1.5 s at 44100 Hz but only 0.34 s at 192000 Hz. Changing the length, the split or a seed
// changes what is rendered, so the hashes would have to be recorded again.
constexpr int kGoldenFrames = 65536;
constexpr int kGoldenFirstBlock = 1000;  // two blocks, so the carried state is part of what is hashed
// As 32-bit negatives the seeds are -1 and -32767, which is what seedNoise gives for draws of 1
// and 32767. Neither may be zero, since a xorshift state of zero never leaves zero.
constexpr std::uint32_t kGoldenSeedL = 4294967295u;
constexpr std::uint32_t kGoldenSeedR = 4294934529u;

template <typename Sample>
Stereo<Sample> goldenInput(Signal signal)
{
    // The arguments are constants, so each run hashes the same input; the sample type is the only
    // difference between the two paths.
    return signal == Signal::Impulse ? impulse<Sample>(kGoldenFrames, 1.0, 0.5)
           : signal == Signal::Noise ? noise<Sample>(kGoldenFrames, 3)
                                     : Stereo<Sample>(kGoldenFrames);
}

// Zero-padded to 16 digits to match the literals in the table, so 1 becomes 0x0000000000000001 and
// a reported hash can be compared with its entry directly.
inline std::string hex(std::uint64_t value)
{
    // The longest text takes 19 bytes: the prefix, 16 digits and the terminator.
    char text[24];
    // The cast is needed because uint64_t is unsigned long on some platforms, while %llx expects
    // unsigned long long.
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

inline const GoldenRender kGoldenRenders[] = {
    {"defaults impulse 44100", 44100, kDefaultParameterValues, Signal::Impulse, 0x28c60d0ae47071a9, 0x584682b028d84d18},
    {"defaults noise 44100", 44100, kDefaultParameterValues, Signal::Noise, 0x615d87a09995a594, 0xa8fd517673993f9b},
    {"defaults silence 44100", 44100, kDefaultParameterValues, Signal::Silence, 0xf2a8ce981ede178d, 0x168daf3c926f5e1b},
    {"dense impulse 48000", 48000,
     withValues({{ParameterId::replace, 0.9f},
                 {ParameterId::derez, 0.4f},
                 {ParameterId::filter, 0.7f},
                 {ParameterId::wider, 0.3f},
                 {ParameterId::dryWet, 0.6f}}),
     Signal::Impulse, 0xd5ee08fde3cf674d, 0xee34e0c6e71ae6e4},
    {"dense noise 48000", 48000,
     withValues({{ParameterId::replace, 0.9f},
                 {ParameterId::derez, 0.4f},
                 {ParameterId::filter, 0.7f},
                 {ParameterId::wider, 0.3f},
                 {ParameterId::dryWet, 0.6f}}),
     Signal::Noise, 0xf985c4446b5494fa, 0x304c0f505162216a},
    {"wide impulse 96000", 96000,
     withValues({{ParameterId::replace, 0.2f},
                 {ParameterId::derez, 0.1f},
                 {ParameterId::filter, 0.25f},
                 {ParameterId::wider, 1.0f},
                 {ParameterId::dryWet, 0.8f}}),
     Signal::Impulse, 0x93dcdb9f02aa2022, 0x9f897523df9bcb9b},
    {"inverted noise 192000", 192000,
     withValues({{ParameterId::replace, 1.0f},
                 {ParameterId::filter, 0.5f},
                 {ParameterId::wider, 0.85f},
                 {ParameterId::dryWet, 0.5f}}),
     Signal::Noise, 0xb50d9035f7e9f517, 0x910fbab3c6300282},
    {"slow clocks noise 44100", 44100,
     withValues({{ParameterId::replace, 0.3f},
                 {ParameterId::derez, 0.05f},
                 {ParameterId::filter, 0.02f},
                 {ParameterId::wider, 0.6f}}),
     Signal::Noise, 0xb9c894cf6caeb4f8, 0xd106b658f6fd676c},
    {"dry silence 22050", 22050,
     withValues({{ParameterId::replace, 0.0f},
                 {ParameterId::derez, 0.0f},
                 {ParameterId::filter, 0.0f},
                 {ParameterId::wider, 0.5f},
                 {ParameterId::dryWet, 0.0f}}),
     Signal::Silence, 0xc1d5186d545936a8, 0x538a96391e399015},
};

}  // namespace mistvale::tests
