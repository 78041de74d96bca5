// The values every fuzz target draws from its bytes, whatever entry it drives: samples and
// parameter values, often sane and otherwise any bit pattern.
#pragma once

#include <cstdint>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <type_traits>

namespace mistvale::fuzz {

// A sample from the fuzzer's bytes: often a sane one in [-1, 1], otherwise any bit pattern
// (NaN, infinities, subnormals, the largest magnitudes).
template <typename Sample>
Sample fuzzedSample(FuzzedDataProvider& data, bool sane)
{
    using Bits = std::conditional_t<std::is_same_v<Sample, float>, std::uint32_t, std::uint64_t>;
    if (sane) return static_cast<Sample>(data.ConsumeIntegral<std::int16_t>() / 32768.0);
    const Bits bits = data.ConsumeIntegral<Bits>();
    Sample value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline float fuzzedParameter(FuzzedDataProvider& data)
{
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0: return data.ConsumeIntegralInRange<std::uint16_t>(0, 1000) / 1000.0f;
    case 1: return data.ConsumeBool() ? 0.0f : 1.0f;
    default: return fuzzedSample<float>(data, false);
    }
}

}  // namespace mistvale::fuzz
