// The built LV2 binary, loaded once per test process as an LV2 host loads it (dlopen, then
// lv2_descriptor(0)), and one instance of it whose ports the test connects.
#pragma once

#include "dsp/parameters.h"
#include "formats/lv2/plugin_description.h"
#include "tests/support/engine_harness.h"

#include <lv2/core/lv2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mistvale::tests {

using namespace dsp;
using namespace formats::lv2;

const LV2_Descriptor& mistvaleDescriptor();

class Lv2Instance {
public:
    // Null if the plug-in refuses the rate. The controls start at the table's defaults and are
    // connected; the audio ports are not.
    static std::unique_ptr<Lv2Instance> create(double sampleRate);
    // Deactivates if active, then cleans up.
    ~Lv2Instance();

    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    void connect(std::uint32_t port, void* data) { descriptor.connect_port(handle, port, data); }
    void connectAudio(const float* inL, const float* inR, float* outL, float* outR);
    void setControls(const ParameterValues& values);
    void activate();
    void deactivate();
    void run(std::uint32_t frames) { descriptor.run(handle, frames); }

    float controls[kParameterCount];  // what the control ports read

private:
    Lv2Instance(const LV2_Descriptor& descriptor, LV2_Handle handle);
    const LV2_Descriptor& descriptor;
    LV2_Handle handle;
    bool active = false;
};

// An activated instance whose first noise seeds are drawn after seeding the C runtime's
// generator with `seed`, as the VST tests' twins are.
std::unique_ptr<Lv2Instance> seededLv2Instance(unsigned seed, double sampleRate, const ParameterValues& values);

// Processes `in` through the instance in blocks of the given sizes (cycled), with separate
// output buffers.
Stereo<float> runLv2(Lv2Instance& instance, const Stereo<float>& in, const std::vector<int>& blockSizes = {512});

// The VST effect's float path on the same signal, after drawing its noise seeds as
// seededLv2Instance does, in blocks of `blockFrames` (the last one shorter): what the LV2 binary
// must give, bit for bit.
Stereo<float> vstFloatPath(unsigned seed, float rate, const ParameterValues& values, const Stereo<float>& in,
                           std::size_t blockFrames);

}  // namespace mistvale::tests
