// The VST 2.4 plug-in as the suite over every format drives it: the built file through our host
// (tests/support/plugin_under_test.h), each call as a VST 2.4 host makes it.
#include "formats/common/narrow_to_float.h"
#include "tests/common/format_under_test.h"
#include "tests/support/plugin_under_test.h"

#include <limits>
#include <string>

namespace mistvale::tests {

using namespace formats;

namespace {

VstIntPtr VSTCALLBACK hostWithoutVersion(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

// A VST 2.4 host has no changes within a call: it gives every value to setParameter, as a float,
// before the call that is to hear it.
class Vst2Changes final : public PreparedChanges {
public:
    explicit Vst2Changes(const std::vector<BlockChange>& changes) : changes(changes) {}
    void applyTo(HostedEffect& effect) const
    {
        for (const BlockChange& c : changes)
            if (c.index >= 0 && c.index < kParameterCount) effect.setParameter(c.index, narrowToFloat(c.value));
    }

private:
    std::vector<BlockChange> changes;
};

class Vst2Instance final : public InstanceUnderTest {
public:
    Vst2Instance() : effect(newInstance()) {}

    bool start(double rate, std::int32_t maxFrames) override
    {
        effect->setSampleRate(narrowToFloat(rate));
        effect->setBlockSize(maxFrames);
        effect->resume();
        return true;
    }
    bool restart(double rate, std::int32_t maxFrames) override
    {
        effect->suspend();
        return start(rate, maxFrames);
    }

    std::unique_ptr<PreparedChanges> prepare(const std::vector<BlockChange>& changes) override
    {
        return std::make_unique<Vst2Changes>(changes);
    }
    bool process(float* const* inputs, float* const* outputs, std::int32_t frames,
                 const PreparedChanges* changes) override
    {
        if (changes) apply(*changes);
        effect->processReplacing(const_cast<float**>(inputs), const_cast<float**>(outputs), frames);
        return true;
    }
    bool process(double* const* inputs, double* const* outputs, std::int32_t frames,
                 const PreparedChanges* changes) override
    {
        if (changes) apply(*changes);
        effect->processDoubleReplacing(const_cast<double**>(inputs), const_cast<double**>(outputs), frames);
        return true;
    }
    void apply(const PreparedChanges& changes) override { static_cast<const Vst2Changes&>(changes).applyTo(*effect); }

    double get(int index) override { return effect->getParameter(index); }
    std::string display(int index) override { return effect->parameterDisplay(index); }
    std::vector<unsigned char> saveState() override { return effect->chunk(); }
    bool loadState(const std::vector<unsigned char>& bytes) override { return effect->setChunk(bytes) == 0; }
    std::uint64_t tail() override { return static_cast<std::uint64_t>(effect->dispatch(effGetTailSize)); }

    // A host also saves programs, renames them and changes the rate while the audio runs.
    void otherHostCalls(long round) override
    {
        const float rates[] = {44100, 48000, 96000, 22050};
        effect->chunk(true);  // a preset chunk, a block of its own
        effect->canDo("x2in2out");
        effect->setProgramName("Take " + std::to_string(round));
        if (round % 11 == 0) effect->dispatch(effSetSampleRate, 0, 0, nullptr, rates[(round / 11) % 4]);
    }

private:
    std::unique_ptr<HostedEffect> effect;
};

class Vst2Format final : public FormatUnderTest {
public:
    Vst2Format()
    {
        // No changes within a call: VST 2.4 has no frame offsets; a host cuts its blocks itself.
        offers.changesWithinACall = false;
        // No host bypass: effSetBypass keeps the platform's answer 0, so a host bypasses by itself.
        offers.bypass = false;
        offers.announcesLargestBlock = false;  // effSetBlockSize is a hint; every call is one block
        // Any float is a rate: effSetSampleRate has no answer, and the block controls hold what
        // must be held.
        offers.refusesRates = false;
        offers.tellsTail = false;  // effGetTailSize keeps the platform's answer 0
        offers.startNeedsMemory = false;
        offers.mostCreationAllocations = 8;  // the object and the capability set's nodes and strings
        offers.stateSize = 20;
        offers.emptyCalls = {0, -1, std::numeric_limits<VstInt32>::min()};
    }

    const char* name() const override { return "vst2"; }
    void load() const override { mistvaleLibrary(); }
    std::unique_ptr<InstanceUnderTest> create() const override { return std::make_unique<Vst2Instance>(); }

    void* createBare() const override { return mistvaleLibrary().entryPoint("VSTPluginMain")(standardHostCallback); }
    void destroyBare(void* instance) const override
    {
        auto* effect = static_cast<AEffect*>(instance);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    std::vector<Refusal> refusedCreations() const override
    {
        return {
            {"a host that answers no version",
             [] { return mistvaleLibrary().entryPoint("main")(hostWithoutVersion) == nullptr; }},
            {"no host callback", [] { return mistvaleLibrary().entryPoint("VSTPluginMain")(nullptr) == nullptr; }},
        };
    }
};

}  // namespace

const FormatUnderTest& formatUnderTest()
{
    static const Vst2Format format;
    return format;
}

}  // namespace mistvale::tests
