// Audio through the built plug-in, compared bit for bit with the engine driven directly on the
// same noise seeds, and with itself under every way a host may call it.
#include "tests/dsp/golden_renders.h"
#include "tests/support/block_splits.h"
#include "tests/support/engine_harness.h"
#include "tests/support/plugin_under_test.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The plug-in side is driven through its host interface and the engine side directly. Both carry
// state from block to block, so the two must be fed the same signals in the same order.
struct Twin {
    std::unique_ptr<HostedEffect> plugin;
    std::unique_ptr<EngineState> engine;
};

// A plug-in instance and an engine state that start from the same noise seeds.
Twin twin(unsigned seed = 2024)
{
    // Reseeding has to come right before the instance is made, because construction draws its
    // seeds from the runtime generator. The returned pair then gives the engine the same start.
    const NoiseSeeds seeds = reseedRuntime(seed);
    Twin t{newInstance(), seededEngine(seeds.left, seeds.right)};
    return t;
}

// Used beside equality checks, since two silent outputs would also be equal. It sums the squares
// of both channels.
double energy(const Stereo<double>& s)
{
    double e = 0;
    for (std::size_t i = 0; i < s.frames(); ++i) e += s.left[i] * s.left[i] + s.right[i] * s.right[i];
    return e;
}

}  // namespace

TEST(Processing, PluginComputesWhatTheEngineComputes)
{
    const ParameterValues settings[] = {
        kDefaultParameterValues, {0.9f, 0.4f, 0.7f, 0.3f, 0.6f}, {0.2f, 0.1f, 1.0f, 1.0f, 0.8f}};
    for (const ParameterValues& p : settings) {
        for (float rate : {44100.0f, 96000.0f}) {
            // A new pair for each setting and rate keeps one combination's tail out of the next.
            Twin t = twin();
            t.plugin->setSampleRate(rate);
            setAll(*t.plugin, p);
            const Stereo<float> inF = noise<float>(3000, 3);
            EXPECT_EQ(run(*t.plugin, inF), processBlock(*t.engine, p, rate, inF));
            const Stereo<double> inD = impulse<double>(5000, 0.9, -0.3);
            // The double signal follows the float one on the same pair, so this also compares the
            // state that the float block left behind.
            EXPECT_EQ(run(*t.plugin, inD, {5000}), processBlock(*t.engine, p, rate, inD));
        }
    }
}

TEST(Processing, FloatThenDoubleContinuesTheSameTail)
{
    // Both pairs start from seed 5, so the sample type of the impulse is the only difference
    // between them.
    Twin a = twin(5), b = twin(5);
    run(*a.plugin, impulse<float>(2048));
    run(*b.plugin, impulse<double>(2048));
    const Stereo<double> silence(20000);
    // With silence as input, the output is what the engine still holds from the impulse.
    const Stereo<double> tailA = run(*a.plugin, silence), tailB = run(*b.plugin, silence);
    EXPECT_EQ(tailA, tailB);
    EXPECT_GT(energy(tailA), 1e-4);  // the impulse is still sounding
}

TEST(Processing, SuspendResumeRateChangesAndStateRestoresKeepTheTail)
{
    const ParameterValues p{0.8f, 0.5f, 0.6f, 0.2f, 1.0f};
    const Stereo<double> first = noise<double>(4096, 8), second(16384);
    // Packs five floats in index order into the 20-byte chunk. Only the fourth, "Wider", can
    // differ from p, so the restore changes a single parameter.
    auto chunkWithWider = [](float wider) {
        std::vector<unsigned char> bytes(20);
        const float values[] = {0.8f, 0.5f, 0.6f, wider, 1.0f};
        std::memcpy(bytes.data(), values, 20);
        return bytes;
    };
    // The request in between goes to the plug-in alone. The engine is only given the rate and
    // parameters of the second block, so a plug-in that cleared its reverb on any of these
    // requests would no longer match.
    const struct {
        const char* name;
        std::function<void(HostedEffect&)> between;
        float secondRate;
        ParameterValues secondParameters;
    } cases[] = {
        {"suspend and resume",
         [](HostedEffect& e) {
             e.suspend();
             e.setBlockSize(64);
             e.resume();
         },
         44100, p},
        {"new sample rate",
         [](HostedEffect& e) {
             e.suspend();
             e.setSampleRate(48000);
             e.resume();
         },
         48000, p},
        {"sample rate 0", [](HostedEffect& e) { e.setSampleRate(0); }, 0, p},
        {"state restore",
         [&](HostedEffect& e) { e.setChunk(chunkWithWider(0.9f)); },
         44100,
         {0.8f, 0.5f, 0.6f, 0.9f, 1.0f}},
        {"several parameter writes",
         [](HostedEffect& e) {
             // Two writes before one block: the last one counts, so the engine is given 0.3 for
             // the whole block. A ramp from the old value, or any trace of 0.1, would differ.
             e.setParameter(0, 0.1f);
             e.setParameter(0, 0.3f);
         },
         44100,
         {0.3f, 0.5f, 0.6f, 0.2f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Twin t = twin(9);
        setAll(*t.plugin, p);
        t.plugin->resume();
        EXPECT_EQ(run(*t.plugin, first), processBlock(*t.engine, p, 44100, first));
        c.between(*t.plugin);
        // The second input is all zeros, so everything heard here is the tail of the first block.
        const Stereo<double> tail = run(*t.plugin, second, {16384});
        EXPECT_EQ(tail, processBlock(*t.engine, c.secondParameters, c.secondRate, second));
        // Guards against a match between two silent outputs, which a reset on both sides would
        // give.
        EXPECT_GT(energy(tail), 1e-3);
    }
}

TEST(Processing, EmptyAndNegativeBlocksTouchNothing)
{
    Twin a = twin(11), b = twin(11);
    const Stereo<double> in = noise<double>(1000, 4);
    run(*a.plugin, in);
    run(*b.plugin, in);
    std::vector<float> untouched(8, 3.0f);
    // The eight floats serve as two channels of four, used for input and output alike.
    float* buffers[] = {untouched.data(), untouched.data() + 4};
    // The smallest integer is included because it turns into a huge count when converted to
    // unsigned, and cannot be negated.
    for (VstInt32 frames : {0, -1, std::numeric_limits<VstInt32>::min()}) {
        a.plugin->processReplacing(buffers, buffers, frames);
        // The casts only satisfy the signature. With a count of zero or less, no sample may be
        // read or written through these pointers.
        a.plugin->processDoubleReplacing(reinterpret_cast<double**>(buffers), reinterpret_cast<double**>(buffers),
                                         frames);
    }
    EXPECT_EQ(untouched, std::vector<float>(8, 3.0f));
    // Only the first plug-in got the empty calls, so equal output shows that they advanced neither
    // the reverb nor the noise.
    EXPECT_EQ(run(*a.plugin, in), run(*b.plugin, in));
}

TEST(Processing, InPlaceAndCrossedBuffersGiveTheSameOutput)
{
    const Stereo<float> in = noise<float>(4096, 12);
    Twin separate = twin(13), inPlace = twin(13), crossed = twin(13);
    // "Dry/Wet" at 0.5 keeps the dry input in the mix, so an input sample overwritten before it
    // was read would be heard.
    setAll(*separate.plugin, {0.5f, 1.0f, 1.0f, 0.0f, 0.5f});
    setAll(*inPlace.plugin, {0.5f, 1.0f, 1.0f, 0.0f, 0.5f});
    setAll(*crossed.plugin, {0.5f, 1.0f, 1.0f, 0.0f, 0.5f});
    const Stereo<float> expected = run(*separate.plugin, in, {4096});

    Stereo<float> buffer = in;
    float* same[] = {buffer.left.data(), buffer.right.data()};
    inPlace.plugin->processReplacing(same, same, 4096);
    EXPECT_EQ(buffer, expected);

    buffer = in;
    float* inputs[] = {buffer.left.data(), buffer.right.data()};
    // The left output lands in the right input's buffer and the other way round. Writing one
    // channel before both inputs of that frame are read would spoil the other.
    float* swapped[] = {buffer.right.data(), buffer.left.data()};
    crossed.plugin->processReplacing(inputs, swapped, 4096);
    // The outputs were crossed, so the expected channels are crossed as well.
    EXPECT_EQ(buffer.left, expected.right);
    EXPECT_EQ(buffer.right, expected.left);
}

TEST(Processing, AnyBlockSplitGivesTheSameOutput)
{
    const std::vector<std::vector<int>> splits = blockSplits();
    const ParameterValues p{0.7f, 0.3f, 0.5f, 0.6f, 0.9f};
    const Stereo<float> inF = noise<float>(30000, 14);
    const Stereo<double> inD = noise<double>(30000, 15);
    Twin reference = twin(16);
    setAll(*reference.plugin, p);
    // The float run comes first and the double run continues its tail, so every split below has to
    // keep that order to be comparable.
    const Stereo<float> wholeF = run(*reference.plugin, inF, {30000});
    const Stereo<double> wholeD = run(*reference.plugin, inD, {30000});
    for (const auto& split : splits) {
        // Each split starts from the seed of the reference, otherwise the noise would differ and
        // hide or fake a mismatch.
        Twin t = twin(16);
        setAll(*t.plugin, p);
        EXPECT_EQ(run(*t.plugin, inF, split), wholeF) << "first block " << split[0];
        EXPECT_EQ(run(*t.plugin, inD, split), wholeD) << "first block " << split[0];
    }
}

TEST(Processing, NonFiniteInputDoesNotPoisonTheReverb)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The poisoned signal is copied before the loop, so the two differ only at the four chosen
    // frames, the first and the last among them.
    Stereo<double> clean = noise<double>(2048, 17), poisoned = clean;
    for (std::size_t at : {0u, 1u, 100u, 2047u}) {
        // Frames 0 and 100 get +inf on the left, 1 and 2047 get NaN, and the right gets -inf at
        // all four. The clean copy has zeros there, so the rule tested is that a non-finite sample
        // counts as silence.
        poisoned.left[at] = at % 2 ? nan : inf;
        poisoned.right[at] = -inf;
        clean.left[at] = clean.right[at] = 0.0;
    }
    Twin a = twin(18), b = twin(18);
    EXPECT_EQ(run(*a.plugin, poisoned), run(*b.plugin, clean));
    // A second of ordinary noise on the float path would bring out anything non-finite still
    // circulating in the reverb.
    const Stereo<float> after = noise<float>(48000, 19);
    const Stereo<float> outA = run(*a.plugin, after);
    EXPECT_EQ(outA, run(*b.plugin, after));
    // Two infinite outputs would compare equal, hence the separate check.
    for (float v : outA.left) ASSERT_TRUE(std::isfinite(v));
}

// The recorded engine renders, through the built plug-in file. On the double path an input
// without near-silent samples never reads the noise states, so whatever seeds this platform's
// C runtime gives the instance, the output must hash to the recorded value on every target.
TEST(Processing, DoublePathReproducesTheRecordedRenders)
{
    // Counts the renders compared, so that a filter that skipped them all could not pass
    // unnoticed.
    int checked = 0;
    for (const GoldenRender& g : kGoldenRenders) {
        if (g.signal != Signal::Noise) continue;
        const Stereo<double> in = goldenInput<double>(g.signal);
        // Makes sure the input meets the condition above. A quieter sample would bring in the
        // noise states, and the hash would then depend on the platform's seeds.
        for (const auto* channel : {&in.left, &in.right})
            for (double v : *channel) ASSERT_GE(std::fabs(v), 1.18e-23);
        // No reseeding here: the result must hold for any seeds the instance happens to draw.
        auto effect = newInstance();
        effect->setSampleRate(g.sampleRate);
        setAll(*effect, g.parameters);
        effect->resume();
        // The signal goes in as two calls cut at the first block's length, and the reverb's state
        // has to carry across the cut.
        Stereo<double> out = run(*effect, slice(in, 0, kGoldenFirstBlock), {kGoldenFirstBlock});
        append(out, run(*effect, slice(in, kGoldenFirstBlock, kGoldenFrames), {kGoldenFrames}));
        // Comparing the hashes as hex text makes a failure print them in readable form.
        EXPECT_EQ(hex(hashOf(out)), hex(g.doubleHash)) << g.name;
        ++checked;
    }
    EXPECT_GE(checked, 3);
}
