// The CLAP plug-in as the suite over every format drives it: the built mistvale.clap through our
// CLAP host (tests/clap/clap_plugin_under_test.h), changes as parameter events of the process
// call, values set between calls through the params extension's flush, the state through the
// state extension.
#include "formats/common/effect_processor.h"
#include "tests/clap/clap_plugin_under_test.h"
#include "tests/common/format_under_test.h"

namespace mistvale::tests {

using namespace formats;

namespace {

constexpr clap_id kBypassId = 100;
constexpr const char* kPluginId = "quillforge.mistvale";

// Only the bypass index is translated, to 100; any other index is its own CLAP id, so index 2
// gives id 2. Each method taking an index goes through here, so that reads, texts and events name
// the same parameter.
clap_id idOf(int index)
{
    return index == kBypassIndex ? kBypassId : static_cast<clap_id>(index);
}

// The event list is built in the constructor, ahead of the call that uses it, so process and apply
// only hand over a pointer. The events belong to this object, which therefore has to outlive that
// call.
class ClapChanges final : public PreparedChanges {
public:
    explicit ClapChanges(const std::vector<BlockChange>& changes)
    {
        // Events keep the order of `changes`; nothing is sorted here. The plug-in moves an event
        // that is earlier than its predecessor to the predecessor's time, so offsets 300, 100
        // would both apply at 300: callers give ascending offsets.
        for (const BlockChange& c : changes)
            events.addParamValue(static_cast<std::uint32_t>(c.offset), idOf(c.index), c.value);
    }
    const clap_input_events* list() const { return events.list(); }

private:
    ClapEventList events;
};

class ClapInstanceUnderTest final : public InstanceUnderTest {
public:
    ClapInstanceUnderTest() : instance(newClapInstance(host)) {}

    bool start(double rate, std::int32_t maxFrames) override
    {
        return instance->start(rate, static_cast<std::uint32_t>(maxFrames));
    }
    bool restart(double rate, std::int32_t maxFrames) override
    {
        // CLAP allows deactivation only once processing has stopped, and a new rate or block size
        // only through a new activation, hence this order before start.
        instance->stopProcessing();
        instance->deactivate();
        return start(rate, maxFrames);
    }

    std::unique_ptr<PreparedChanges> prepare(const std::vector<BlockChange>& changes) override
    {
        return std::make_unique<ClapChanges>(changes);
    }
    bool process(float* const* inputs, float* const* outputs, std::int32_t frames,
                 const PreparedChanges* changes) override
    {
        // Only CLAP_PROCESS_CONTINUE counts as success: an error fails here, and so does a valid
        // status such as CLAP_PROCESS_SLEEP.
        return instance->process<float>(inputs, outputs, static_cast<std::uint32_t>(frames), eventsOf(changes)) ==
               CLAP_PROCESS_CONTINUE;
    }
    bool process(double* const* inputs, double* const* outputs, std::int32_t frames,
                 const PreparedChanges* changes) override
    {
        return instance->process<double>(inputs, outputs, static_cast<std::uint32_t>(frames), eventsOf(changes)) ==
               CLAP_PROCESS_CONTINUE;
    }
    void apply(const PreparedChanges& changes) override
    {
        // Applies the changes without a process call, so no audio passes; whatever the plug-in
        // sends back is discarded.
        instance->params().flush(instance->plugin(), eventsOf(&changes), ClapHost::discardingOutputEvents());
    }

    double get(int index) override { return instance->parameterValue(idOf(index)); }
    std::string display(int index) override { return instance->valueText(idOf(index), get(index)); }
    std::vector<unsigned char> saveState() override
    {
        MemoryOStream out(3);
        // A failed save comes back as an empty vector, and bytes written before the failure are
        // dropped.
        return instance->state().save(instance->plugin(), out.stream()) ? out.bytes : std::vector<unsigned char>{};
    }
    bool loadState(const std::vector<unsigned char>& bytes) override
    {
        MemoryIStream in(bytes, 5);
        return instance->state().load(instance->plugin(), in.stream());
    }
    std::uint64_t tail() override { return instance->tail().get(instance->plugin()); }

    // A host may also process without an event list, clear the tail, and stop and start.
    void otherAudioCalls() override
    {
        float silence[64] = {};
        float* channels[] = {silence, silence};
        // Input and output are the same buffers, and both channels share one array, so the result
        // means nothing and is not looked at.
        instance->process<float>(channels, channels, 64, nullptr);
        instance->reset();
        // Stopping and starting without deactivating leaves the instance active and processing,
        // ready for the caller's next block.
        instance->stopProcessing();
        instance->startProcessing();
    }

private:
    static const clap_input_events* eventsOf(const PreparedChanges* changes)
    {
        // The cast is unchecked: `changes` must come from this class's prepare. Null stays null
        // and becomes a process call without an event list.
        return changes ? static_cast<const ClapChanges*>(changes)->list() : nullptr;
    }
    // Declared before the instance, so it is built first and destroyed last: the plug-in holds the
    // host's record for its whole life.
    ClapHost host;
    std::unique_ptr<ClapInstance> instance;
};

// The host record the bare instances are made with, there before anything is counted.
ClapHost& bareHost()
{
    static ClapHost host;
    return host;
}

const clap_plugin_factory& factory()
{
    return *mistvaleClap().factory();
}

class ClapFormat final : public FormatUnderTest {
public:
    ClapFormat()
    {
        // Values change through the audio thread's events while processing: a flush on the main
        // thread is for an instance that is not active.
        offers.setsBesideProcessing = false;
        offers.stateSize = 28;
        offers.endlessTail = 0x7FFFFFFFu;  // INT32_MAX, CLAP's endless tail
    }

    const char* name() const override { return "clap"; }
    void load() const override
    {
        mistvaleClap();
        bareHost();
    }
    std::unique_ptr<InstanceUnderTest> create() const override { return std::make_unique<ClapInstanceUnderTest>(); }

    void* createBare() const override
    {
        // A plug-in that is created but fails init is still owned by the caller, so it is
        // destroyed before null is returned; otherwise it would leak.
        const clap_plugin* plugin = factory().create_plugin(&factory(), bareHost().record(), kPluginId);
        if (plugin && !plugin->init(plugin)) {
            plugin->destroy(plugin);
            return nullptr;
        }
        return const_cast<clap_plugin*>(plugin);
    }
    void destroyBare(void* instance) const override
    {
        const auto* plugin = static_cast<const clap_plugin*>(instance);
        plugin->destroy(plugin);
    }
    std::vector<Refusal> refusedCreations() const override
    {
        return {
            {"an id that is not ours",
             [] {
                 // The real id is a prefix of this one, so a factory comparing only the length of
                 // its own id would wrongly accept it.
                 return factory().create_plugin(&factory(), bareHost().record(), "quillforge.mistvale2") == nullptr;
             }},
            {"no host", [] { return factory().create_plugin(&factory(), nullptr, kPluginId) == nullptr; }},
            {"a host of an older CLAP",
             [] {
                 // The version is changed in a copy, since bareHost's record is shared by every
                 // bare instance.
                 clap_host old = *bareHost().record();
                 old.clap_version = {0, 9, 0};
                 return factory().create_plugin(&factory(), &old, kPluginId) == nullptr;
             }},
        };
    }
};

}  // namespace

const FormatUnderTest& formatUnderTest()
{
    static const ClapFormat format;
    return format;
}

}  // namespace mistvale::tests
