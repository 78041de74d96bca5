// The parameters a VST3 or a CLAP host lists, in the order it lists them: the table's five under
// their indices as ids, then the host bypass, then the program change, a list of the factory
// programs (VST3 only: CLAP hosts find the programs through preset discovery, so the CLAP list
// stops before that row). Each row's id is what hosts save with automation and sessions: never
// renumber one. A row's number is also the EffectProcessor's index of what it sets (the table's
// parameters, kBypassIndex for the bypass). What a format makes of a row (its flag bits, its
// normalized values, its text encoding) is that format's own mapping.
#pragma once

#include "dsp/parameters.h"
#include "formats/common/effect_processor.h"
#include "formats/common/factory_programs.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace mistvale::formats {

enum class HostControl {
    value,    // a parameter of the table
    bypass,   // the host's bypass switch: off or on
    program,  // the factory program chosen: loading one sets its five values
};

struct HostParameter {
    std::uint32_t id;
    HostControl control;
    const char* name;  // the title a host shows
    int steps;         // 0 for a continuous value; else the steps from the first setting to the last
    double minimum;    // plain values: a table range, the bypass 0 to 1, programs 0 to N - 1
    double maximum;
    double defaultValue;
};

constexpr std::uint32_t kBypassParameterId = 100;
constexpr std::uint32_t kProgramParameterId = 101;
static_assert(kBypassParameterId >= static_cast<std::uint32_t>(kParameterCount), "the bypass must not take a table id");

constexpr int kProgramIndex = kBypassIndex + 1;  // the program change's row
constexpr int kHostParameterCount = kProgramIndex + 1;

constexpr std::array<HostParameter, kHostParameterCount> hostParameterList()
{
    std::array<HostParameter, kHostParameterCount> rows{};
    for (const Parameter& p : kParameters) {
        const auto row = static_cast<std::size_t>(indexOf(p.id));
        rows[row] = {
            static_cast<std::uint32_t>(row), HostControl::value, p.name, 0, p.minimum, p.maximum, p.defaultValue};
    }
    constexpr int kLastProgram = kFactoryProgramCount - 1;
    rows[kBypassIndex] = {kBypassParameterId, HostControl::bypass, "Bypass", 1, 0.0, 1.0, 0.0};
    rows[kProgramIndex] = {kProgramParameterId, HostControl::program, "Program", kLastProgram, 0.0, kLastProgram, 0.0};
    return rows;
}

constexpr std::array<HostParameter, kHostParameterCount> kHostParameters = hostParameterList();

// The row of a host's id, or -1 for an id that names none.
constexpr int hostParameterRow(std::uint32_t id)
{
    for (int row = 0; row < kHostParameterCount; ++row)
        if (kHostParameters[static_cast<std::size_t>(row)].id == id) return row;
    return -1;
}

// The program a plain value of the program row names: the nearest, held to the list (NaN: the
// first).
int programOfPlainValue(double plain);

// A row's text for a plain value, cut to fit `size` bytes with a zero after it: a table value as
// the VST 2.4 plug-in displays the float nearest it ("0.500000"), the bypass "On" from 0.5 up and
// "Off" below (NaN too), a program its name. False, writing nothing, for a row outside the list,
// a null text or a size of 0.
bool writeHostParameterText(int row, double plain, char* text, std::size_t size);

// A text a user typed back into a plain value: a table value as parseParameterValue reads it
// (within the range only), the bypass "On", "Off" or a number from 0 to 1 (on from 0.5), a
// program its exact name. False, leaving `plain` alone, for anything else.
bool readHostParameterText(int row, const char* text, double& plain);

}  // namespace mistvale::formats
