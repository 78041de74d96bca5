// The LV2 plug-in as the suite over every format drives it: the built binary's descriptor, as an
// LV2 host loads it (tests/lv2/lv2_plugin_under_test.h), its control ports written as a host
// writes them, its audio ports connected for each run.
#include "formats/common/narrow_to_float.h"
#include "tests/common/format_under_test.h"
#include "tests/lv2/lv2_plugin_under_test.h"

#include <algorithm>
#include <limits>

namespace mistvale::tests {

using namespace formats;

namespace {

// The control ports hold one value each for the whole run: every change goes in before it.
class Lv2Changes final : public PreparedChanges {
public:
    explicit Lv2Changes(const std::vector<BlockChange>& changes) : changes(changes) {}
    void applyTo(float* controls) const
    {
        for (const BlockChange& c : changes)
            if (c.index >= 0 && c.index < kParameterCount) controls[c.index] = narrowToFloat(c.value);
    }

private:
    std::vector<BlockChange> changes;
};

class Lv2InstanceUnderTest final : public InstanceUnderTest {
public:
    Lv2InstanceUnderTest() { std::copy(kDefaultParameterValues.begin(), kDefaultParameterValues.end(), values); }

    // LV2 names the rate at instantiation: the instance is made here, its controls connected, and
    // activated. A second start is the host's deactivation and activation (a fresh start).
    bool start(double rate, std::int32_t /*maxFrames*/) override
    {
        if (instance) return restart(rate, 0);
        instance = Lv2Instance::create(rate);
        if (!instance) return false;
        for (int i = 0; i < kParameterCount; ++i) instance->connect(kFirstControlPort + i, &values[i]);
        instance->activate();
        return true;
    }
    bool restart(double /*rate*/, std::int32_t /*maxFrames*/) override
    {
        instance->deactivate();
        instance->activate();
        return true;
    }

    std::unique_ptr<PreparedChanges> prepare(const std::vector<BlockChange>& changes) override
    {
        return std::make_unique<Lv2Changes>(changes);
    }
    bool process(float* const* inputs, float* const* outputs, std::int32_t frames,
                 const PreparedChanges* changes) override
    {
        if (changes) apply(*changes);
        instance->connectAudio(inputs[0], inputs[1], outputs[0], outputs[1]);
        instance->run(frames > 0 ? static_cast<std::uint32_t>(frames) : 0);
        return true;
    }
    // LV2 audio is 32-bit only: never called.
    bool process(double* const*, double* const*, std::int32_t, const PreparedChanges*) override { return false; }
    void apply(const PreparedChanges& changes) override { static_cast<const Lv2Changes&>(changes).applyTo(values); }

    double get(int index) override { return index >= 0 && index < kParameterCount ? values[index] : 0.0; }
    // No texts, no state and no tail of its own: an LV2 host shows and saves its control ports.
    std::string display(int) override { return {}; }
    std::vector<unsigned char> saveState() override { return {}; }
    bool loadState(const std::vector<unsigned char>&) override { return false; }
    std::uint64_t tail() override { return 0; }

    // A host may run with a port it left unconnected, and reinitialise by deactivating and
    // activating; neither may allocate.
    void otherAudioCalls() override
    {
        float scratch[64] = {};
        instance->connectAudio(scratch, scratch, scratch, scratch);
        instance->connect(kInputLeft, nullptr);
        instance->run(64);
        instance->deactivate();
        instance->activate();
    }

private:
    float values[kParameterCount];  // what the control ports hold
    std::unique_ptr<Lv2Instance> instance;
};

class Lv2Format final : public FormatUnderTest {
public:
    Lv2Format()
    {
        offers.doublePath = false;  // LV2 audio ports are 32-bit floats
        // No changes within a run: a control port holds one value for the whole run.
        offers.changesWithinACall = false;
        offers.bypass = false;                 // no bypass port: an LV2 host bypasses by itself
        offers.announcesLargestBlock = false;  // a run is processed whole, in pieces below 2^30
        // No host thread beside run(): every other call of an instance is of the instantiation
        // or the audio class, which an LV2 host never makes while run() runs, so nothing of ours
        // can race with it.
        offers.hostThread = false;
        offers.setsBesideProcessing = false;
        // LV2 asks for the opposite: an activation after a deactivation starts afresh
        // (Lv2Entry.DeactivateThenActivateStartsAfreshWithTheNoiseRunningOn), and the state is
        // the host's control ports, not ours.
        offers.keepsTailThroughRestart = false;
        offers.tellsTail = false;  // the LV2 core has no tail report
        // The start is the instantiation: it takes the instance's one block.
    }

    const char* name() const override { return "lv2"; }
    void load() const override { mistvaleDescriptor(); }
    std::unique_ptr<InstanceUnderTest> create() const override { return std::make_unique<Lv2InstanceUnderTest>(); }

    void* createBare() const override
    {
        const LV2_Descriptor& d = mistvaleDescriptor();
        return d.instantiate(&d, 48000, "/nonexistent/", nullptr);
    }
    void destroyBare(void* instance) const override { mistvaleDescriptor().cleanup(instance); }
    std::vector<Refusal> refusedCreations() const override
    {
        return {
            {"a rate of 0", [] { return refusedAt(0.0); }},
            {"a negative rate", [] { return refusedAt(-1.0); }},
            {"a rate of NaN", [] { return refusedAt(std::numeric_limits<double>::quiet_NaN()); }},
            {"a rate beyond the float range", [] { return refusedAt(1e300); }},
        };
    }

private:
    static bool refusedAt(double rate)
    {
        const LV2_Descriptor& d = mistvaleDescriptor();
        return d.instantiate(&d, rate, "/nonexistent/", nullptr) == nullptr;
    }
};

}  // namespace

const FormatUnderTest& formatUnderTest()
{
    static const Lv2Format format;
    return format;
}

}  // namespace mistvale::tests
