// A DAW's two threads on one instance: the audio thread streams blocks through process() on both
// paths while the UI thread sets and reads parameters and the bypass through the controller, asks
// for their texts, the tail and the state. Built with ThreadSanitizer, any data race between the
// two is a report that fails the run; in any build the sound stays bounded.
#include "tests/support/output_bounds.h"
#include "tests/vst3/vst3_plugin_under_test.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int kBlocks = 3000;
constexpr int32 kFrames = 256;
constexpr int kLeastUiRounds = 300;
constexpr double kBound = kSaturationCeiling + kDitherAllowance;

template <typename Sample>
long outOfBounds(Vst3Instance& plugin, const Stereo<Sample>& in, Stereo<Sample>& out)
{
    Sample* inputs[] = {const_cast<Sample*>(in.left.data()), const_cast<Sample*>(in.right.data())};
    Sample* outputs[] = {out.left.data(), out.right.data()};
    plugin.process(inputs, outputs, kFrames);
    long bad = 0;
    for (int32 i = 0; i < kFrames; ++i)
        if (!(std::fabs(static_cast<double>(out.left[static_cast<std::size_t>(i)])) <= kBound + 0.5)) ++bad;
    return bad;
}

}  // namespace

TEST(Concurrency, Vst3ControllerCallsAgainstProcess)
{
    auto plugin = startedVst3Instance(48000.0, kFrames);
    const Stereo<float> inF = noise<float>(kFrames, 1);
    const Stereo<double> inD = noise<double>(kFrames, 2);
    Stereo<float> outF(kFrames);
    Stereo<double> outD(kFrames);
    std::atomic<bool> done{false};
    std::atomic<long> uiRounds{0};
    long bad = 0;

    std::thread audio([&] {
        for (int block = 0; block < kBlocks || uiRounds < kLeastUiRounds; ++block)
            bad += block % 2 ? outOfBounds(*plugin, inF, outF) : outOfBounds(*plugin, inD, outD);
        done = true;
    });
    IEditController& c = plugin->controller();
    long rounds = 0;
    while (!done || rounds < kLeastUiRounds) {
        const double v = (rounds % 11) / 10.0;
        c.setParamNormalized(static_cast<ParamID>(rounds % 5), v);
        c.setParamNormalized(kBypassId, rounds % 7 == 0 ? 1.0 : 0.0);
        String128 text;
        c.getParamStringByValue(0, c.getParamNormalized(0), text);
        plugin->processor().getTailSamples();
        vst3host::MemoryStream state;
        plugin->component().getState(&state);
        state.rewind();
        plugin->component().setState(&state);
        ++rounds;
        uiRounds = rounds;
        if (done && rounds >= kLeastUiRounds) break;
    }
    audio.join();
    EXPECT_EQ(bad, 0);
}
