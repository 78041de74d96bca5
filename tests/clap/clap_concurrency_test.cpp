// A CLAP host's two threads on one instance: the audio thread processes blocks on both paths,
// with parameter changes and bypass switches among their events, while the main thread reads the
// values, their texts and the tail, saves and loads the state. Built with ThreadSanitizer, any
// data race between the two is a report that fails the run; in any build the sound stays bounded.
#include "tests/clap/clap_plugin_under_test.h"
#include "tests/support/output_bounds.h"
#include "tests/support/seeded_random.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr int kBlocks = 3000;
constexpr std::uint32_t kFrames = 256;
constexpr long kLeastMainRounds = 300;  // so the two threads overlap however fast either is

// The bypass fades between the wet output and the input: never louder than both together.
template <typename Sample>
long processOnce(ClapInstance& instance, std::vector<Sample>& inL, std::vector<Sample>& inR, std::vector<Sample>& outL,
                 std::vector<Sample>& outR, const ClapEventList& events)
{
    Sample* inputs[] = {inL.data(), inR.data()};
    Sample* outputs[] = {outL.data(), outR.data()};
    long outside = instance.process<Sample>(inputs, outputs, kFrames, events.list()) != CLAP_PROCESS_CONTINUE;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        const double boundL = std::fabs(static_cast<double>(inL[i])) + kSaturationCeiling + kDitherAllowance;
        const double boundR = std::fabs(static_cast<double>(inR[i])) + kSaturationCeiling + kDitherAllowance;
        outside +=
            !(std::fabs(static_cast<double>(outL[i])) <= boundL && std::fabs(static_cast<double>(outR[i])) <= boundR);
    }
    return outside;
}

}  // namespace

TEST(ClapConcurrency, MainThreadAgainstAudioThread)
{
    ClapHost host;
    auto instance = startedClapInstance(3, host, 44100, kFrames);
    std::atomic<bool> go{false}, audioDone{false};
    std::atomic<long> mainRounds{0};
    long blocks = 0, outOfBounds = 0;

    std::thread audioThread([&] {
        std::vector<float> inLF(kFrames), inRF(kFrames), outLF(kFrames), outRF(kFrames);
        std::vector<double> inLD(kFrames), inRD(kFrames), outLD(kFrames), outRD(kFrames);
        SeededRandom random(8);
        ClapEventList events;
        while (!go.load()) std::this_thread::yield();
        for (long block = 0; block < kBlocks || mainRounds.load() < kLeastMainRounds; ++block) {
            for (std::uint32_t i = 0; i < kFrames; ++i) {
                const double l = random.uniform() * 0.5, r = random.uniform() * 0.5;
                inLF[i] = static_cast<float>(l);
                inRF[i] = static_cast<float>(r);
                inLD[i] = l;
                inRD[i] = r;
            }
            events.clear();
            events.addParamValue(random.nextBits() % kFrames, random.nextBits() % 5, (random.uniform() + 1.0) / 2.0);
            if (block % 40 == 0) events.addParamValue(kFrames / 2, 100, block % 80 == 0 ? 1.0 : 0.0);
            outOfBounds += block % 2 ? processOnce(*instance, inLD, inRD, outLD, outRD, events)
                                     : processOnce(*instance, inLF, inRF, outLF, outRF, events);
            ++blocks;
        }
        audioDone.store(true);
    });

    long badTexts = 0, badStates = 0;
    go.store(true);
    for (long round = 0; !audioDone.load(); ++round) {
        const auto id = static_cast<clap_id>(round % 5);
        badTexts += instance->valueText(id, instance->parameterValue(id)).size() != 8;
        (void)instance->parameterValue(100);
        (void)instance->tail().get(instance->plugin());
        MemoryOStream out(3);
        badStates += !instance->state().save(instance->plugin(), out.stream()) || out.bytes.size() != 28;
        if (round % 7 == 0) {
            MemoryIStream in(out.bytes, 5);
            badStates += !instance->state().load(instance->plugin(), in.stream());
        }
        mainRounds.store(round + 1);
    }
    audioThread.join();

    EXPECT_GE(blocks, kBlocks);
    EXPECT_GE(mainRounds.load(), kLeastMainRounds);
    EXPECT_EQ(outOfBounds, 0);
    EXPECT_EQ(badTexts, 0);
    EXPECT_EQ(badStates, 0);
    EXPECT_GT(host.valueRescans.load(), 0);
}
