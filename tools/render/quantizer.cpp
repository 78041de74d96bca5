#include "tools/render/quantizer.h"

#include <cmath>

namespace mistvale::tools {

namespace {

// The same seed for every file.
constexpr std::uint64_t kDitherSeed = 0x6D697374'76616C65u;

// splitmix64: a full period of 2^64 and well mixed in every bit, from integer steps alone, so
// that every machine draws the same numbers.
std::uint64_t nextDraw(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// Uniform on [0, 1) in steps of 2^-53: exact in a double.
double uniform(std::uint64_t& state)
{
    return static_cast<double>(nextDraw(state) >> 11) * 0x1.0p-53;
}

}  // namespace

Quantizer::Quantizer(int bits, bool dither)
    : scale(std::ldexp(1.0, bits - 1)), lowest(-scale), highest(scale - 1.0), dither(dither), state(kDitherSeed)
{
}

double Quantizer::triangular()
{
    const double a = uniform(state);
    return a - uniform(state);
}

std::int32_t Quantizer::operator()(double x)
{
    double steps = x * scale;
    if (dither) steps += triangular();
    // Round half to even, the default mode; a NaN becomes silence, anything beyond the range its end.
    double rounded = std::nearbyint(steps);
    if (std::isnan(rounded)) rounded = 0.0;
    rounded = std::fmin(std::fmax(rounded, lowest), highest);
    return static_cast<std::int32_t>(rounded);
}

}  // namespace mistvale::tools
