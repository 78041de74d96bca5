// A host's two threads on one instance of this program's format: the audio thread streams blocks
// through both paths, with a change of a value in every block and the bypass switched now and
// then, while the host's own thread sets (where the format lets it) and reads the values, asks for
// their texts and the tail, saves and restores the state, and makes the format's other calls.
// Built with ThreadSanitizer, any data race between the two is a report that fails the run; in
// any build the sound stays bounded and every answer is well formed.
#include "tests/common/format_suite.h"
#include "tests/support/output_bounds.h"
#include "tests/support/seeded_random.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace mistvale::tests {

class Concurrency : public FormatCase {};
MISTVALE_FOR_EVERY_FORMAT(Concurrency, &FormatOffers::hostThread);

namespace {

constexpr int kBlocks = 3000;
constexpr std::int32_t kFrames = 256;
constexpr long kLeastHostRounds = 300;  // so the two threads overlap however fast either is

// The bypass fades between the wet output and the input: never louder than both together.
template <typename Sample>
long outOfBounds(const Stereo<Sample>& in, const Stereo<Sample>& out)
{
    long outside = 0;
    for (std::size_t i = 0; i < in.frames(); ++i) {
        const double boundL = std::fabs(static_cast<double>(in.left[i])) + kSaturationCeiling + kDitherAllowance;
        const double boundR = std::fabs(static_cast<double>(in.right[i])) + kSaturationCeiling + kDitherAllowance;
        outside += !(std::fabs(static_cast<double>(out.left[i])) <= boundL &&
                     std::fabs(static_cast<double>(out.right[i])) <= boundR);
    }
    return outside;
}

// A saved state of the format's size whose chunk holds five values within their range.
bool wellFormed(const std::vector<unsigned char>& state, std::size_t size)
{
    if (state.size() != size) return false;
    for (std::size_t at = 0; at < 20; at += 4) {
        float value;
        std::memcpy(&value, state.data() + at, sizeof value);
        if (!(value >= 0.0f && value <= 1.0f)) return false;
    }
    return true;
}

}  // namespace

TEST_P(Concurrency, HostThreadAgainstAudioThread)
{
    auto plugin = format().create();
    ASSERT_TRUE(plugin->start(44100.0, kFrames));
    std::atomic<bool> go{false}, audioDone{false};
    std::atomic<long> hostRounds{0};
    long blocks = 0, outOfRange = 0, refused = 0;

    std::thread audioThread([&] {
        Stereo<float> inF(kFrames), outF(kFrames);
        Stereo<double> inD(kFrames), outD(kFrames);
        SeededRandom random(8);
        while (!go.load()) std::this_thread::yield();
        for (long block = 0; block < kBlocks || hostRounds.load() < kLeastHostRounds; ++block) {
            for (std::int32_t i = 0; i < kFrames; ++i) {
                const double l = random.uniform() * 0.5, r = random.uniform() * 0.5;
                inF.left[i] = static_cast<float>(l);
                inF.right[i] = static_cast<float>(r);
                inD.left[i] = l;
                inD.right[i] = r;
            }
            std::vector<BlockChange> changes = {{static_cast<std::int32_t>(random.nextBits() % kFrames),
                                                 static_cast<int>(random.nextBits() % kParameterCount),
                                                 (random.uniform() + 1.0) / 2.0}};
            if (offers().bypass && block % 40 == 0)
                changes.push_back({kFrames / 2, kBypassIndex, block % 80 == 0 ? 1.0 : 0.0});
            const auto prepared = plugin->prepare(changes);
            if (block % 2 && offers().doublePath) {
                double* inputs[] = {inD.left.data(), inD.right.data()};
                double* outputs[] = {outD.left.data(), outD.right.data()};
                refused += !plugin->process(inputs, outputs, kFrames, prepared.get());
                outOfRange += outOfBounds(inD, outD);
            } else {
                float* inputs[] = {inF.left.data(), inF.right.data()};
                float* outputs[] = {outF.left.data(), outF.right.data()};
                refused += !plugin->process(inputs, outputs, kFrames, prepared.get());
                outOfRange += outOfBounds(inF, outF);
            }
            ++blocks;
        }
        audioDone.store(true);
    });

    long badTexts = 0, badStates = 0;
    go.store(true);
    for (long round = 0; !audioDone.load(); ++round) {
        const int index = static_cast<int>(round % kParameterCount);
        if (offers().setsBesideProcessing) {
            plugin->set(index, static_cast<double>((round * 37) % 101) / 100.0);
            if (offers().bypass) plugin->set(kBypassIndex, round % 7 == 0 ? 1.0 : 0.0);
        }
        (void)plugin->get((index + 2) % kParameterCount);
        if (offers().bypass) (void)plugin->get(kBypassIndex);
        badTexts += plugin->display(index).size() != 8;
        (void)plugin->tail();
        const std::vector<unsigned char> saved = plugin->saveState();
        badStates += !wellFormed(saved, offers().stateSize);
        if (round % 7 == 0) badStates += !plugin->loadState(saved);
        plugin->otherHostCalls(round);
        hostRounds.store(round + 1);
    }
    audioThread.join();

    EXPECT_GE(blocks, kBlocks);
    EXPECT_GE(hostRounds.load(), kLeastHostRounds);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(outOfRange, 0);
    EXPECT_EQ(badTexts, 0);
    EXPECT_EQ(badStates, 0);
}

}  // namespace mistvale::tests
