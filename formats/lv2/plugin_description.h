// What the LV2 plug-in declares to a host: its URI, its ports in index order with the one-line
// comments hosts show beside them, and the two stereo groups the audio ports form. The wrapper
// and the generated Turtle description both read this, so the two can never disagree.
#pragma once

#include "dsp/parameters.h"

#include <cstdint>

namespace mistvale::formats::lv2 {

constexpr const char* kPluginUri = "urn:quillforge:mistvale";
constexpr const char* kPluginComment = "A stereo reverb of four cross-coupled delay grids at a reduced rate";

// The stereo pair in, the stereo pair out, then one control per parameter in table order.
enum AudioPort : std::uint32_t { kInputLeft, kInputRight, kOutputLeft, kOutputRight, kAudioPortCount };
constexpr std::uint32_t kFirstControlPort = kAudioPortCount;
constexpr std::uint32_t kPortCount = kFirstControlPort + kParameterCount;

// The stereo input and the stereo output, each a port group of its own.
struct PortGroupInfo {
    const char* symbol;  // unique among the plug-in's groups; also the end of the group's URI
    const char* name;
    bool isInput;
};

constexpr PortGroupInfo kInputGroup = {"in", "Input", true};
constexpr PortGroupInfo kOutputGroup = {"out", "Output", false};

struct AudioPortInfo {
    const char* symbol;
    const char* name;
    bool isInput;
    bool isLeft;  // the group's left channel, else its right
    const char* comment;
};

constexpr AudioPortInfo kAudioPorts[kAudioPortCount] = {
    {"in_l", "In L", true, true, "The left channel of the stereo input"},
    {"in_r", "In R", true, false, "The right channel of the stereo input"},
    {"out_l", "Out L", false, true, "The left channel of the reverberated output"},
    {"out_r", "Out R", false, false, "The right channel of the reverberated output"},
};

// What each control does, in a line, by parameter id (the parameter table holds no prose).
struct ControlComment {
    ParameterId id;
    const char* comment;
};

constexpr ControlComment kControlComments[] = {
    {ParameterId::replace, "How much new input enters against how much the network keeps: at 1 the tail rings on"},
    {ParameterId::derez, "The network's rate: lower values give a longer, darker, grainier room"},
    {ParameterId::filter, "The rate of the output smoother: lower values smooth more"},
    {ParameterId::wider, "How the four grid outputs blend into two channels: 0.5 keeps each channel to itself"},
    {ParameterId::dryWet, "The mix of the reverb with the input"},
};

constexpr bool everyControlHasItsComment()
{
    if (static_cast<int>(std::size(kControlComments)) != kParameterCount) return false;
    for (int i = 0; i < kParameterCount; ++i)
        if (indexOf(kControlComments[i].id) != i || !kControlComments[i].comment[0]) return false;
    return true;
}
static_assert(everyControlHasItsComment(), "each parameter needs its one-line comment, in table order");

}  // namespace mistvale::formats::lv2
