// The fast engine against the straightforward one, bit for bit: long random runs with random
// block sizes, parameter changes between blocks (out-of-range values and NaN included), several
// sample rates, both paths in turn on one state, and input that mixes noise with silence,
// near-silent values, NaN, infinities and huge values. Buffers are separate, in place or crossed.
// The reference derives its own block controls, guards, dithers and interpolates by itself: only
// the parameter values, the rate and the input are shared.
#include "tests/reference/block_controls.h"
#include "tests/reference/reference_engine.h"
#include "tests/support/engine_harness.h"
#include "tests/support/grid_cells.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace mistvale::tests {

namespace {

template <typename T>
bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every field of the fast state against its counterpart in the reference, grids included.
::testing::AssertionResult sameState(const EngineState& fast, const reference::EngineState& slow)
{
    auto differs = [](const std::string& what) { return ::testing::AssertionFailure() << what << " differs"; };
    for (int k = 0; k < 3; ++k) {
        if (!sameBits(fast.history[k][0], slow.historyL[k]) || !sameBits(fast.history[k][1], slow.historyR[k]))
            return differs("history " + std::to_string(k));
        if (!sameBits(fast.filterHistory[k][0], slow.filterHistoryL[k]) ||
            !sameBits(fast.filterHistory[k][1], slow.filterHistoryR[k]))
            return differs("filter history " + std::to_string(k));
    }
    if (!sameBits(fast.inputAccum[0], slow.inputAccumL) || !sameBits(fast.inputAccum[1], slow.inputAccumR))
        return differs("input accumulator");
    if (!sameBits(fast.filterAccum[0], slow.filterAccumL) || !sameBits(fast.filterAccum[1], slow.filterAccumR))
        return differs("filter accumulator");
    if (!sameBits(fast.derezPhase, slow.derezPhase) || !sameBits(fast.filterPhase, slow.filterPhase))
        return differs("clock phase");
    if (fast.noiseStateL != slow.noiseStateL || fast.noiseStateR != slow.noiseStateR) return differs("noise state");
    const ReverbNetwork& n = fast.network;
    const reference::ReverbNetwork& r = slow.network;
    for (int k = 0; k < 4; ++k) {
        if (!sameBits(n.rowFeedback[k][0], r.rowFeedbackL[k]) || !sameBits(n.rowFeedback[k][1], r.rowFeedbackR[k]) ||
            !sameBits(n.columnFeedback[k][0], r.colFeedbackL[k]) ||
            !sameBits(n.columnFeedback[k][1], r.colFeedbackR[k]))
            return differs("feedback vector " + std::to_string(k));
    }
    for (int line = 0; line < reference::kLineCount; ++line) {
        const int position = linePosition(n, line);
        if (position != r.rowCounters.position[line] || position != r.colCounters.position[line])
            return differs("counter of line " + std::to_string(line));
        for (int p = 0; p < reference::lineLength[line]; ++p) {
            const auto k = static_cast<std::size_t>(p);
            const LineValues expected = {r.gridRowL.lines[line][k], r.gridRowR.lines[line][k],
                                         r.gridColL.lines[line][k], r.gridColR.lines[line][k]};
            if (lineValues(n, line, p) != expected)
                return differs("line " + std::to_string(line) + " at position " + std::to_string(p));
        }
    }
    return ::testing::AssertionSuccess();
}

// The nine block controls of either engine, bit for bit.
::testing::AssertionResult sameControls(const BlockControls& fast, const reference::BlockControls& slow)
{
    const struct {
        const char* name;
        double fast, slow;
    } fields[] = {{"inputGain", fast.inputGain, slow.inputGain},
                  {"feedbackGain", fast.feedbackGain, slow.feedbackGain},
                  {"derezIncrement", fast.derezIncrement, slow.derezIncrement},
                  {"derezSpan", fast.derezSpan, slow.derezSpan},
                  {"filterIncrement", fast.filterIncrement, slow.filterIncrement},
                  {"filterSpan", fast.filterSpan, slow.filterSpan},
                  {"widthBlend", fast.widthBlend, slow.widthBlend},
                  {"wetGain", fast.wetGain, slow.wetGain},
                  {"dryGain", fast.dryGain, slow.dryGain}};
    for (const auto& f : fields)
        if (!sameBits(f.fast, f.slow))
            return ::testing::AssertionFailure() << f.name << " is " << f.fast << " instead of " << f.slow;
    return ::testing::AssertionSuccess();
}

enum class Buffers { Separate, InPlace, Crossed };

class RandomRun {
public:
    explicit RandomRun(std::uint32_t seed)
        : random(seed), fast(seededEngine(static_cast<std::uint32_t>(seed * 2654435761u) | 1u, seed + 77u)),
          slow(std::make_unique<reference::EngineState>())
    {
        reference::initialise(*slow, fast->noiseStateL, fast->noiseStateR);
    }

    // One block on both engines, compared sample by sample and then field by field.
    template <typename Sample>
    ::testing::AssertionResult block(const ParameterValues& parameters, float rate, int frames, Buffers buffers)
    {
        std::vector<Sample> inL(static_cast<std::size_t>(frames) + 1), inR(inL.size());
        for (int i = 0; i < frames; ++i) {
            inL[static_cast<std::size_t>(i)] = static_cast<Sample>(sample());
            inR[static_cast<std::size_t>(i)] = static_cast<Sample>(sample());
        }
        const auto controls =
            sameControls(deriveBlockControls(parameters, rate), reference::deriveBlockControls(parameters, rate));
        if (!controls) return controls;
        std::vector<Sample> expectedL(inL.size()), expectedR(inL.size());
        {
            const Sample* inputs[] = {inL.data(), inR.data()};
            Sample* outputs[] = {expectedL.data(), expectedR.data()};
            reference::processBlock<Sample>(*slow, parameters, rate, inputs, outputs, frames);
        }
        // The fast engine writes where the host asks: its own buffers, over the inputs, or crossed.
        std::vector<Sample> bufferL = inL, bufferR = inR, outL(inL.size()), outR(inL.size());
        const Sample* inputs[] = {bufferL.data(), bufferR.data()};
        Sample* separate[] = {outL.data(), outR.data()};
        Sample* inPlace[] = {bufferL.data(), bufferR.data()};
        Sample* crossed[] = {bufferR.data(), bufferL.data()};
        Sample* const* outputs = buffers == Buffers::Separate  ? separate
                                 : buffers == Buffers::InPlace ? inPlace
                                                               : crossed;
        runSampleLoop<Sample>(*fast, parameters, rate, inputs, outputs, frames);
        const Sample* gotL = outputs[0];
        const Sample* gotR = outputs[1];
        for (int i = 0; i < frames; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (!sameBits(gotL[k], expectedL[k]) || !sameBits(gotR[k], expectedR[k]))
                return ::testing::AssertionFailure()
                       << "frame " << i << " of " << frames << ": " << gotL[k] << ", " << gotR[k] << " instead of "
                       << expectedL[k] << ", " << expectedR[k];
        }
        return sameState(*fast, *slow);
    }

    ParameterValues parameters()
    {
        ParameterValues p;
        for (float& value : p) value = parameter();
        return p;
    }

    int blockSize()
    {
        const int kind = pick(20);
        if (kind == 0) return pick(3) - 1;  // -1, 0 or 1
        if (kind == 1) return 4096;
        if (kind < 6) return 1 + pick(32);
        return 1 + pick(1024);
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

private:
    // Mostly in range, sometimes just outside it, sometimes far outside or NaN.
    float parameter()
    {
        const int kind = pick(40);
        const float unusual[] = {0.0f,
                                 1.0f,
                                 -0.5f,
                                 1.5f,
                                 1000.0f,
                                 -3.0f,
                                 1e30f,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 1e-40f};
        if (kind < 4) return unusual[pick(10)];
        if (kind < 8) return static_cast<float>(pick(5)) * 0.25f;
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    }

    // Noise in runs, with runs of silence and of near-silent values, and the odd hostile value.
    double sample()
    {
        if (runLeft-- <= 0) {
            runKind = pick(10);
            runLeft = pick(3000);
        }
        const double inf = std::numeric_limits<double>::infinity();
        if (pick(5000) == 0) {
            const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                                      inf,
                                      -inf,
                                      1e30,
                                      -3e38,
                                      static_cast<double>(std::numeric_limits<float>::max()),
                                      -std::nextafter(static_cast<double>(std::numeric_limits<float>::max()), inf),
                                      1e307,
                                      1e-300,
                                      1.17e-23,
                                      1.18e-23,
                                      -1.18e-23,
                                      4e-45};
            return hostile[pick(static_cast<int>(std::size(hostile)))];
        }
        switch (runKind) {
        case 0:
        case 1: return 0.0;
        case 2: return std::uniform_real_distribution<double>(-1e-22, 1e-22)(random);
        case 3: return std::uniform_real_distribution<double>(-2.0, 2.0)(random);
        default: return std::uniform_real_distribution<double>(-0.5, 0.5)(random);
        }
    }

    std::mt19937 random;
    int runKind = 4, runLeft = 0;

public:
    std::unique_ptr<EngineState> fast;
    std::unique_ptr<reference::EngineState> slow;
};

}  // namespace

TEST(FastEngine, MatchesTheReferenceOverLongRandomRuns)
{
    const float rates[] = {44100.0f, 48000.0f, 96000.0f, 22050.0f, 192000.0f, 8000.0f};
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        RandomRun run(seed);
        const float rate = rates[seed - 1];
        int frames = 0, blocks = 0;
        while (frames < 250000) {
            const ParameterValues p = run.parameters();
            const int size = run.blockSize();
            const auto buffers = static_cast<Buffers>(run.pick(3));
            const bool useFloat = run.pick(2) == 0;
            const auto result = useFloat ? run.template block<float>(p, rate, size, buffers)
                                         : run.block<double>(p, rate, size, buffers);
            ASSERT_TRUE(result) << "seed " << seed << ", block " << blocks << " (" << size << " frames, "
                                << (useFloat ? "float" : "double") << "), rate " << rate;
            frames += size > 0 ? size : 0;
            ++blocks;
        }
    }
}

// The defaults hold the clocks at one step: the network runs every second frame, the most work.
TEST(FastEngine, MatchesTheReferenceAtTheDefaultsOnEitherPath)
{
    for (const float rate : {44100.0f, 48000.0f}) {
        RandomRun run(99);
        for (int b = 0; b < 200; ++b) {
            ASSERT_TRUE(run.block<float>(kDefaultParameterValues, rate, 512, Buffers::Separate)) << "block " << b;
            ASSERT_TRUE(run.block<double>(kDefaultParameterValues, rate, 512, Buffers::InPlace)) << "block " << b;
        }
    }
}

// The float path tests its input on the float's bits: every float at the edges of what the
// guard passes (either side of its floor, subnormals, the largest float, infinities, NaN of
// either sign and with a payload, zeros of either sign), on either channel, in either frame of
// a pair, among audible frames and beside each other.
TEST(FastEngine, GuardsEveryEdgeFloatAsTheReference)
{
    auto fromBits = [](std::uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float edges[] = {0.0f,
                           -0.0f,
                           fromBits(0x19643EC5u),  // the float below the floor
                           fromBits(0x19643EC6u),  // the floor, rounded up to a float
                           fromBits(0x99643EC5u),
                           fromBits(0x99643EC6u),
                           fromBits(0x19643EC7u),
                           1e-30f,
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max(),
                           inf,
                           -inf,
                           std::numeric_limits<float>::quiet_NaN(),
                           fromBits(0xFFC00001u),
                           fromBits(0x7F800001u),
                           0.25f,
                           -0.5f};
    constexpr int kEdges = sizeof edges / sizeof edges[0];
    auto fast = seededEngine(5u, 6u);
    auto slow = std::make_unique<reference::EngineState>();
    reference::initialise(*slow, 5u, 6u);
    for (const int frames : {kEdges * kEdges, 7, 64, 1}) {
        std::vector<float> inL(static_cast<std::size_t>(frames)), inR(inL.size());
        for (int i = 0; i < frames; ++i) {
            const auto k = static_cast<std::size_t>(i);
            inL[k] = edges[(i / kEdges) % kEdges];
            inR[k] = (i % 3 == 0) ? 0.125f : edges[i % kEdges];
        }
        std::vector<float> fastL(inL.size()), fastR(inL.size()), slowL(inL.size()), slowR(inL.size());
        const float* inputs[] = {inL.data(), inR.data()};
        float* fastOut[] = {fastL.data(), fastR.data()};
        float* slowOut[] = {slowL.data(), slowR.data()};
        runSampleLoop<float>(*fast, kDefaultParameterValues, 48000.0f, inputs, fastOut, frames);
        reference::processBlock<float>(*slow, kDefaultParameterValues, 48000.0f, inputs, slowOut, frames);
        for (int i = 0; i < frames; ++i) {
            const auto k = static_cast<std::size_t>(i);
            ASSERT_TRUE(sameBits(fastL[k], slowL[k]) && sameBits(fastR[k], slowR[k]))
                << "frame " << i << " of " << frames << ", input " << inL[k] << ", " << inR[k];
        }
        ASSERT_TRUE(sameState(*fast, *slow)) << frames << " frames";
    }
}

// Outputs at the edge of the float range: a dry input at the largest float, which a "Dry/Wet"
// just below 0 lifts just past it. Rounded alone such an output overflows to infinity; the
// dither, scaled to the exponent of that infinity, brings a share of the frames back to the
// largest float, a share that depends on the scale. Both engines must agree on every frame.
TEST(FastEngine, OutputsAtTheEdgeOfTheFloatRangeRoundAsTheReference)
{
    constexpr int kFrames = 2048;
    for (const float dryWet : {-0x1p-24f, -0x1.8p-24f, -0x1p-23f}) {
        ParameterValues p = kDefaultParameterValues;
        p[ParameterId::dryWet] = dryWet;
        auto fast = seededEngine(31u, 32u);
        auto slow = std::make_unique<reference::EngineState>();
        reference::initialise(*slow, 31u, 32u);
        const std::vector<float> inL(kFrames, FLT_MAX), inR(kFrames, -FLT_MAX);
        std::vector<float> fastL(kFrames), fastR(kFrames), slowL(kFrames), slowR(kFrames);
        const float* inputs[] = {inL.data(), inR.data()};
        float* fastOut[] = {fastL.data(), fastR.data()};
        float* slowOut[] = {slowL.data(), slowR.data()};
        runSampleLoop<float>(*fast, p, 44100.0f, inputs, fastOut, kFrames);
        reference::processBlock<float>(*slow, p, 44100.0f, inputs, slowOut, kFrames);
        int overflowed = 0, largest = 0;
        for (std::size_t i = 0; i < kFrames; ++i) {
            ASSERT_TRUE(sameBits(fastL[i], slowL[i]) && sameBits(fastR[i], slowR[i]))
                << "frame " << i << ", Dry/Wet " << dryWet << ": " << fastL[i] << ", " << fastR[i] << " instead of "
                << slowL[i] << ", " << slowR[i];
            overflowed += std::isinf(slowL[i]) + std::isinf(slowR[i]);
            largest += (slowL[i] == FLT_MAX) + (slowR[i] == -FLT_MAX);
        }
        EXPECT_GT(overflowed, 0) << dryWet;  // the edge is reached from both sides
        EXPECT_GT(largest, 0) << dryWet;
        EXPECT_TRUE(sameState(*fast, *slow)) << dryWet;
    }
}

// A host that hands buffers overlapping at an offset (an output one frame behind its input, or
// the outputs overlapping each other) gets the frame-by-frame result too: every frame then reads
// what the frames before it wrote, exactly as the straightforward loop does.
TEST(FastEngine, OverlappingBuffersGiveTheFrameByFrameResult)
{
    const struct {
        const char* name;
        std::ptrdiff_t in0, in1, out0, out1;  // offsets into one shared array
    } layouts[] = {
        {"output one frame behind its input", 1, 3000, 0, 3001},
        {"output one frame ahead of its input", 0, 3000, 1, 2999},
        {"outputs crossing the other input at an offset", 0, 3000, 2995, 5},
        {"both outputs in one place", 0, 3000, 1500, 1500},
        {"outputs one frame apart, inputs clear of them", 0, 1000, 3000, 3001},
    };
    constexpr int kFrames = 2000;
    for (const auto& layout : layouts) {
        for (const bool useFloat : {true, false}) {
            auto fast = seededEngine(11u, 22u);
            auto slow = std::make_unique<reference::EngineState>();
            reference::initialise(*slow, 11u, 22u);
            auto run = [&](auto sample) {
                using Sample = decltype(sample);
                const Stereo<Sample> signal = noise<Sample>(3000, 5);
                std::vector<Sample> memoryFast(6000), memorySlow(6000);
                for (std::size_t i = 0; i < 3000; ++i) {
                    memoryFast[i] = memorySlow[i] = signal.left[i];
                    memoryFast[3000 + i] = memorySlow[3000 + i] = signal.right[i];
                }
                auto buffers = [&](std::vector<Sample>& memory, const Sample*(&in)[2], Sample*(&out)[2]) {
                    in[0] = memory.data() + layout.in0;
                    in[1] = memory.data() + layout.in1;
                    out[0] = memory.data() + layout.out0;
                    out[1] = memory.data() + layout.out1;
                };
                const Sample* inFast[2];
                Sample* outFast[2];
                const Sample* inSlow[2];
                Sample* outSlow[2];
                buffers(memoryFast, inFast, outFast);
                buffers(memorySlow, inSlow, outSlow);
                runSampleLoop<Sample>(*fast, kDefaultParameterValues, 48000.0f, inFast, outFast, kFrames);
                reference::processBlock<Sample>(*slow, kDefaultParameterValues, 48000.0f, inSlow, outSlow, kFrames);
                return std::memcmp(memoryFast.data(), memorySlow.data(), memoryFast.size() * sizeof(Sample)) == 0;
            };
            EXPECT_TRUE(useFloat ? run(0.0f) : run(0.0)) << layout.name << (useFloat ? ", float" : ", double");
            EXPECT_TRUE(sameState(*fast, *slow)) << layout.name;
        }
    }
}

// The state is a plain value: a copy anywhere in memory (at each 8-byte step of a 32-byte
// boundary) carries on exactly as the original does.
TEST(FastEngine, ACopiedStateCarriesOnWhereverItLies)
{
    auto original = seededEngine(7u, 9u);
    const Stereo<double> in = noise<double>(3000, 8);
    processBlock(*original, kDefaultParameterValues, 48000.0f, slice(in, 0, 1000));
    for (std::size_t misalign = 0; misalign < 32; misalign += 8) {
        std::vector<double> room(sizeof(EngineState) / sizeof(double) + 8);
        void* place = reinterpret_cast<char*>(room.data()) + misalign;
        std::memcpy(place, original.get(), sizeof(EngineState));
        auto* copy = static_cast<EngineState*>(place);
        auto again = std::make_unique<EngineState>(*original);
        const Stereo<double> expected = processBlock(*again, kDefaultParameterValues, 48000.0f, slice(in, 1000, 3000));
        EXPECT_EQ(processBlock(*copy, kDefaultParameterValues, 48000.0f, slice(in, 1000, 3000)), expected)
            << "copy " << misalign << " bytes off";
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy->network.cellBase()) % sizeof(GridCell), 0u);
        // And back again, moved once more.
        auto back = std::make_unique<EngineState>();
        std::memcpy(static_cast<void*>(back.get()), copy, sizeof(EngineState));
        EXPECT_EQ(processBlock(*back, kDefaultParameterValues, 48000.0f, slice(in, 0, 500)),
                  processBlock(*again, kDefaultParameterValues, 48000.0f, slice(in, 0, 500)));
    }
}

}  // namespace mistvale::tests
