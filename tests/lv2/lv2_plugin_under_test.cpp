/*
 * Drives the built LV2 binary through its C descriptor. Creating an instance fetches the shared
 * descriptor, instantiates at a rate and connects the control ports. Audio ports are connected
 * anew for each block that runLv2 processes. The two seeded helpers give an LV2 instance and a VST
 * signal path that start from the same generator seed, so their outputs can be compared.
 */
#include "tests/lv2/lv2_plugin_under_test.h"

#include "tests/support/plugin_under_test.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace mistvale::tests {

const LV2_Descriptor& mistvaleDescriptor()
{
    // Initialised on the first call only. The library handle is never closed, so the descriptor
    // stays valid until the process ends.
    static const LV2_Descriptor* const descriptor = [] {
        void* library = dlopen(MISTVALE_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
        const auto entry =
            library ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor")) : nullptr;
        const LV2_Descriptor* found = entry ? entry(0) : nullptr;
        if (!found) {
            ADD_FAILURE() << "no descriptor from " << MISTVALE_LV2_BINARY << ": " << dlerror();
            // A recorded failure does not stop the test, and there is no descriptor to return a
            // reference to.
            std::abort();
        }
        return found;
    }();
    return *descriptor;
}

Lv2Instance::Lv2Instance(const LV2_Descriptor& descriptor, LV2_Handle handle) : descriptor(descriptor), handle(handle)
{
    setControls(kDefaultParameterValues);
    // The ports keep these addresses, so a later setControls reaches the plug-in without
    // reconnecting.
    for (int i = 0; i < kParameterCount; ++i) connect(kFirstControlPort + i, &controls[i]);
}

std::unique_ptr<Lv2Instance> Lv2Instance::create(double sampleRate)
{
    const LV2_Descriptor& descriptor = mistvaleDescriptor();
    LV2_Handle handle = descriptor.instantiate(&descriptor, sampleRate, "/nonexistent/", nullptr);
    // The constructor is private, out of reach of std::make_unique.
    return handle ? std::unique_ptr<Lv2Instance>(new Lv2Instance(descriptor, handle)) : nullptr;
}

Lv2Instance::~Lv2Instance()
{
    if (active) deactivate();
    descriptor.cleanup(handle);
}

void Lv2Instance::connectAudio(const float* inL, const float* inR, float* outL, float* outR)
{
    connect(kInputLeft, const_cast<float*>(inL));
    connect(kInputRight, const_cast<float*>(inR));
    connect(kOutputLeft, outL);
    connect(kOutputRight, outR);
}

void Lv2Instance::setControls(const ParameterValues& v)
{
    std::copy(v.begin(), v.end(), controls);
}

void Lv2Instance::activate()
{
    descriptor.activate(handle);
    active = true;
}

void Lv2Instance::deactivate()
{
    descriptor.deactivate(handle);
    active = false;
}

std::unique_ptr<Lv2Instance> seededLv2Instance(unsigned seed, double sampleRate, const ParameterValues& values)
{
    // Must come before create, or the seeds would be drawn from an unknown generator state.
    reseedRuntime(seed);
    auto instance = Lv2Instance::create(sampleRate);
    if (!instance) {
        ADD_FAILURE() << "the plug-in refused the rate " << sampleRate;
        std::abort();
    }
    instance->setControls(values);
    instance->activate();
    return instance;
}

Stereo<float> runLv2(Lv2Instance& instance, const Stereo<float>& in, const std::vector<int>& blockSizes)
{
    Stereo<float> out(in.frames());
    std::size_t at = 0, next = 0;
    while (at < in.frames()) {
        // Sizes {3, 5} over 10 frames give blocks of 3, 5 and 2. The list needs at least one
        // non-zero size.
        const auto frames = std::min<std::size_t>(blockSizes[next++ % blockSizes.size()], in.frames() - at);
        instance.connectAudio(in.left.data() + at, in.right.data() + at, out.left.data() + at, out.right.data() + at);
        instance.run(static_cast<std::uint32_t>(frames));
        at += frames;
    }
    return out;
}

Stereo<float> vstFloatPath(unsigned seed, float rate, const ParameterValues& p, const Stereo<float>& in,
                           std::size_t blockFrames)
{
    reseedRuntime(seed);
    auto effect = newInstance();
    effect->setSampleRate(rate);
    setAll(*effect, p);
    effect->resume();
    return run(*effect, in, {static_cast<int>(blockFrames)});
}

}  // namespace mistvale::tests
