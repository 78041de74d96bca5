// The engine's parameters, in host order: the one declaration of each, which every plug-in format,
// its descriptions, the tools, the tests, the fuzzers and the bench read. A parameter's name, symbol,
// default and range are stated here once; its id is its row, and its behaviour lives in the block
// controls. A control that belongs to one plug-in format (a host bypass) is that format's own.
#pragma once

#include <array>
#include <cstddef>

namespace mistvale {

// A parameter's row in the table, which is also its index for every host.
enum class ParameterId : int { replace, derez, filter, wider, dryWet };

struct Parameter {
    ParameterId id;
    const char* name;    // as hosts show it
    const char* symbol;  // an identifier, for formats that address parameters by name
    float defaultValue;
    float minimum;
    float maximum;
};

constexpr Parameter kParameters[] = {
    {ParameterId::replace, "Replace", "replace", 0.5f, 0.0f, 1.0f},  // new input against what the network keeps
    {ParameterId::derez, "Derez", "derez", 1.0f, 0.0f, 1.0f},        // the network's reduced rate
    {ParameterId::filter, "Filter", "filter", 1.0f, 0.0f, 1.0f},     // the rate of the output smoother
    {ParameterId::wider, "Wider", "wider", 0.0f, 0.0f, 1.0f},        // blend of the four grid outputs into two channels
    {ParameterId::dryWet, "Dry/Wet", "dry_wet", 1.0f, 0.0f, 1.0f},
};

constexpr int kParameterCount = static_cast<int>(std::size(kParameters));

constexpr int indexOf(ParameterId id)
{
    return static_cast<int>(id);
}

constexpr const Parameter& parameterInfo(ParameterId id)
{
    return kParameters[indexOf(id)];
}

// Every row's id is its own index, so an id and a host's index name the same parameter.
constexpr bool rowsAreInIdOrder()
{
    for (int i = 0; i < kParameterCount; ++i)
        if (indexOf(kParameters[i].id) != i) return false;
    return true;
}
static_assert(rowsAreInIdOrder(), "each row of kParameters must carry the id of its own index");

// One value per parameter, in table order, as a host hands them in: indexed by a host's index or
// by id.
struct ParameterValues : std::array<float, kParameterCount> {
    using std::array<float, kParameterCount>::operator[];
    constexpr float operator[](ParameterId id) const { return (*this)[static_cast<std::size_t>(indexOf(id))]; }
    constexpr float& operator[](ParameterId id) { return (*this)[static_cast<std::size_t>(indexOf(id))]; }
};

constexpr ParameterValues defaultParameterValues()
{
    ParameterValues defaults{};
    for (const Parameter& p : kParameters) defaults[p.id] = p.defaultValue;
    return defaults;
}

constexpr ParameterValues kDefaultParameterValues = defaultParameterValues();

// A value held to the parameters' common range [0, 1], a NaN (which no comparison passes) taken
// as 0: how a restored state and the network's gain treat what a host hands in.
constexpr float clampToUnit(float value)
{
    if (!(value >= 0.0f)) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

constexpr bool everyRangeIsTheUnit()
{
    for (const Parameter& p : kParameters)
        if (p.minimum != 0.0f || p.maximum != 1.0f) return false;
    return true;
}
static_assert(everyRangeIsTheUnit(), "clampToUnit holds to [0, 1], the range of every parameter");

}  // namespace mistvale
