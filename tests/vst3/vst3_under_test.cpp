// The VST3 plug-in as the suite over every format drives it: the built bundle through our VST3
// host (tests/vst3/vst3_plugin_under_test.h), changes in the process call's queues, values set
// through the edit controller, the state through the component.
#include "formats/common/effect_processor.h"
#include "tests/common/format_under_test.h"
#include "tests/vst3/vst3_plugin_under_test.h"

#include <limits>

namespace mistvale::tests {

using namespace formats;

namespace {

// The bypass has an ID of its own; for other parameters the suite's index is the ID. Queued
// changes, controller writes and reads all convert here, so they address the same parameter.
ParamID idOf(int index)
{
    return index == kBypassIndex ? kBypassId : static_cast<ParamID>(index);
}

// Holds one block's changes twice: as the queues a process call takes and as the plain list that
// apply walks. The queues are filled once, on construction, so process only passes a pointer to
// them.
class Vst3Changes final : public PreparedChanges {
public:
    explicit Vst3Changes(const std::vector<BlockChange>& changes) : changes(changes)
    {
        for (const BlockChange& c : changes) queues.add(idOf(c.index), c.offset, c.value);
    }
    // Const callers still need a non-const list, because the process call takes a plain
    // IParameterChanges pointer; hence the mutable member.
    vst3host::ParameterChangeList& list() const { return queues; }
    // A copy, so the vector given to prepare need not outlive that call.
    const std::vector<BlockChange> changes;

private:
    mutable vst3host::ParameterChangeList queues;
};

// Keeps the low byte of each UTF-16 unit, which is right for ASCII text only, and relies on a
// terminating zero.
std::string ascii(const char16_t* text)
{
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

class Vst3InstanceUnderTest final : public InstanceUnderTest {
public:
    Vst3InstanceUnderTest() : plugin(newVst3Instance()) {}

    bool start(double rate, std::int32_t maxFrames) override
    {
        return plugin->setup(rate, maxFrames) == kResultOk && plugin->start() == kResultOk;
    }
    bool restart(double rate, std::int32_t maxFrames) override
    {
        // The plug-in stops before start sets the new rate and block size; if stopping fails,
        // neither is touched.
        return plugin->stop() == kResultOk && start(rate, maxFrames);
    }

    std::unique_ptr<PreparedChanges> prepare(const std::vector<BlockChange>& changes) override
    {
        return std::make_unique<Vst3Changes>(changes);
    }
    bool process(float* const* inputs, float* const* outputs, std::int32_t frames,
                 const PreparedChanges* changes) override
    {
        return plugin->process(inputs, outputs, frames, queuesOf(changes)) == kResultOk;
    }
    bool process(double* const* inputs, double* const* outputs, std::int32_t frames,
                 const PreparedChanges* changes) override
    {
        return plugin->process(inputs, outputs, frames, queuesOf(changes)) == kResultOk;
    }
    void apply(const PreparedChanges& changes) override
    {
        // Offsets play no part here: values reach the controller at once, in list order, so a
        // later change to the same index is set last.
        for (const BlockChange& c : static_cast<const Vst3Changes&>(changes).changes)
            plugin->controller().setParamNormalized(idOf(c.index), c.value);
    }

    double get(int index) override { return plugin->parameter(idOf(index)); }
    std::string display(int index) override
    {
        // Zeroed so that ascii finds a terminator and gives an empty string if the call writes
        // nothing.
        String128 text{};
        plugin->controller().getParamStringByValue(idOf(index), get(index), text);
        return ascii(text);
    }
    std::vector<unsigned char> saveState() override { return plugin->state(); }
    bool loadState(const std::vector<unsigned char>& bytes) override { return plugin->setState(bytes) == kResultOk; }
    std::uint64_t tail() override { return plugin->processor().getTailSamples(); }

private:
    // The unchecked cast requires changes made by this class's prepare. The pointer refers into
    // that object, so it must live through the process call; no changes give a null pointer.
    static IParameterChanges* queuesOf(const PreparedChanges* changes)
    {
        return changes ? &static_cast<const Vst3Changes*>(changes)->list() : nullptr;
    }
    std::unique_ptr<Vst3Instance> plugin;
};

class Vst3Format final : public FormatUnderTest {
public:
    Vst3Format()
    {
        offers.stateSize = 36;
        offers.endlessTail = 0xFFFFFFFFu;  // kInfiniteTail
    }

    const char* name() const override { return "vst3"; }
    void load() const override { mistvaleVst3(); }
    std::unique_ptr<InstanceUnderTest> create() const override { return std::make_unique<Vst3InstanceUnderTest>(); }

    // Creates the factory's first class with no setup or start. The caller owns the reference and
    // gives it back through destroyBare, whose cast is valid because IComponent is the interface
    // requested here.
    void* createBare() const override
    {
        PClassInfo info{};
        if (mistvaleVst3().factory().getClassInfo(0, &info) != kResultOk) return nullptr;
        void* face = nullptr;
        return mistvaleVst3().factory().createInstance(info.cid, IComponent::iid.bytes, &face) == kResultOk ? face
                                                                                                            : nullptr;
    }
    void destroyBare(void* instance) const override { static_cast<IComponent*>(instance)->release(); }
    // Each check returns true when the factory answers kNoInterface. The first passes an
    // interface's ID where a class ID belongs, and also requires the output pointer to stay null.
    std::vector<Refusal> refusedCreations() const override
    {
        return {
            {"a class that is not ours",
             [] {
                 void* face = nullptr;
                 return mistvaleVst3().factory().createInstance(IComponent::iid.bytes, IComponent::iid.bytes, &face) ==
                            kNoInterface &&
                        !face;
             }},
            {"no class",
             [] {
                 void* face = nullptr;
                 return mistvaleVst3().factory().createInstance(nullptr, IComponent::iid.bytes, &face) == kNoInterface;
             }},
        };
    }
};

}  // namespace

const FormatUnderTest& formatUnderTest()
{
    static const Vst3Format format;
    return format;
}

}  // namespace mistvale::tests
