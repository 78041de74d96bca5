// A DAW's two threads on one instance: the audio thread streams blocks through both processing
// calls while the UI thread automates parameters, reads them and their displays, saves and
// restores the state, renames the program and changes the sample rate. Hosts serialise the
// dispatcher per instance, so only the UI thread calls it. Built with ThreadSanitizer, any data
// race between the two is a report that fails the run; in any build the sound stays bounded.
#include "tests/support/output_bounds.h"
#include "tests/support/plugin_under_test.h"
#include "tests/support/seeded_random.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kBlocks = 3000;
constexpr int kFrames = 256;
constexpr int kLeastUiRounds = 300;  // so the two threads overlap however fast either is
constexpr double kBound = kSaturationCeiling + kDitherAllowance;

struct AudioResult {
    long blocks = 0;
    long outOfBounds = 0;
};

struct UiResult {
    long rounds = 0;
    long badChunks = 0;
    long badDisplays = 0;
};

template <typename Sample>
long processOnce(HostedEffect& effect, std::vector<Sample>& inL, std::vector<Sample>& inR, std::vector<Sample>& outL,
                 std::vector<Sample>& outR)
{
    Sample* inputs[] = {inL.data(), inR.data()};
    Sample* outputs[] = {outL.data(), outR.data()};
    if constexpr (std::is_same_v<Sample, float>)
        effect.processReplacing(inputs, outputs, kFrames);
    else
        effect.processDoubleReplacing(inputs, outputs, kFrames);
    long outside = 0;
    for (int i = 0; i < kFrames; ++i)
        outside +=
            !(std::fabs(static_cast<double>(outL[i])) <= kBound && std::fabs(static_cast<double>(outR[i])) <= kBound);
    return outside;
}

}  // namespace

TEST(Concurrency, UiThreadAgainstAudioThread)
{
    auto effect = newInstance();
    effect->setSampleRate(44100);
    effect->resume();
    std::atomic<bool> go{false}, audioDone{false};
    std::atomic<long> uiRounds{0};
    AudioResult audio;
    UiResult ui;

    std::thread audioThread([&] {
        std::vector<float> inLF(kFrames), inRF(kFrames), outLF(kFrames), outRF(kFrames);
        std::vector<double> inLD(kFrames), inRD(kFrames), outLD(kFrames), outRD(kFrames);
        SeededRandom random(7);
        while (!go.load()) std::this_thread::yield();
        for (long block = 0; block < kBlocks || uiRounds.load() < kLeastUiRounds; ++block) {
            for (int i = 0; i < kFrames; ++i) {
                const double l = random.uniform();
                const double r = random.uniform();
                inLF[i] = static_cast<float>(l * 0.5);
                inRF[i] = static_cast<float>(r * 0.5);
                inLD[i] = l * 0.5;
                inRD[i] = r * 0.5;
            }
            audio.outOfBounds += block % 2 ? processOnce(*effect, inLD, inRD, outLD, outRD)
                                           : processOnce(*effect, inLF, inRF, outLF, outRF);
            ++audio.blocks;
        }
        audioDone.store(true);
    });

    const float rates[] = {44100, 48000, 96000, 22050};
    go.store(true);
    for (long round = 0; !audioDone.load(); ++round) {
        const VstInt32 index = static_cast<VstInt32>(round % 5);
        effect->setParameter(index, static_cast<float>((round * 37) % 101) / 100.0f);
        (void)effect->getParameter((index + 2) % 5);
        const std::string display = effect->parameterDisplay(index);
        ui.badDisplays += display.size() != 8;

        const std::vector<unsigned char> saved = effect->chunk(round % 2 == 1);
        bool chunkInRange = saved.size() == 20;
        for (std::size_t at = 0; chunkInRange && at < saved.size(); at += 4) {
            float value;
            std::memcpy(&value, saved.data() + at, sizeof value);
            chunkInRange = value >= 0.0f && value <= 1.0f;
        }
        ui.badChunks += !chunkInRange;
        if (round % 7 == 0) effect->setChunk(saved);

        effect->setProgramName("Take " + std::to_string(round));
        if (round % 11 == 0) effect->dispatch(effSetSampleRate, 0, 0, nullptr, rates[(round / 11) % 4]);
        ui.rounds = round + 1;
        uiRounds.store(ui.rounds);
    }
    audioThread.join();

    EXPECT_GE(audio.blocks, kBlocks);
    EXPECT_GE(ui.rounds, kLeastUiRounds);
    EXPECT_EQ(audio.outOfBounds, 0);
    EXPECT_EQ(ui.badChunks, 0);
    EXPECT_EQ(ui.badDisplays, 0);
}
