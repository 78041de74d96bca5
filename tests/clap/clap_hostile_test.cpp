// Hostile hosts: malformed process records, event lists with anything in them, values outside
// the range, null records and calls out of order. No crash, a refusal where CLAP has one, and an
// instance that afterwards renders exactly what its untouched twin renders.
#include "tests/clap/clap_plugin_under_test.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace mistvale::tests {

namespace {

// Feeds a running instance bad input and then compares it with a twin that never saw it. Twins
// builds the pair from one seed, ProcessRecord supplies a valid call for a case to damage, and
// ClaimingList plays an event list that lies about its length. A typical case spoils a record,
// passes it to instance a, checks the status and the output buffers, and calls agree(), where any
// change left in a's state shows up as a difference in sound. For that to hold, both twins must
// have rendered the same number of frames.
constexpr clap_id kBypass = 100;

struct Twins {
    // Declared before the instances, so that they are destroyed after them: members go in reverse
    // order.
    ClapHost hostA, hostB;
    std::unique_ptr<ClapInstance> a, b;
    explicit Twins(unsigned seed)
    {
        // Loads the plug-in first, so that loading cannot come between the seeding and the
        // creation of a.
        mistvaleClap();
        reseedRuntime(seed);
        a = newClapInstance(hostA);
        // The same seed again, just before b is created: whatever an instance draws from the
        // runtime's generator at creation comes out equal for both. Without it the twins would
        // differ from the start.
        reseedRuntime(seed);
        b = newClapInstance(hostB);
        EXPECT_TRUE(a->start(44100, 1024));
        EXPECT_TRUE(b->start(44100, 1024));
    }
    // Both render the same noise: they must agree bit for bit.
    bool agree()
    {
        // Rendering moves both twins on by the same 3000 frames, so they stay comparable
        // afterwards.
        const Stereo<float> in = noise<float>(3000, 41);
        return sameBits(runClap(*a, in), runClap(*b, in));
    }
};

// A process record over a stereo pair of 64 frames that the case then spoils.
struct ProcessRecord {
    float l[64] = {}, r[64] = {}, ol[64], orr[64];
    // These point into this very object, as do input, output and call below. A copy would still
    // point at the original's arrays, so a record is built in place and passed by reference.
    float* in[2] = {l, r};
    float* out[2] = {ol, orr};
    clap_audio_buffer input{}, output{};
    clap_process call{};
    ClapEventList events;
    ProcessRecord()
    {
        // A marker value: the inputs are silent, so a 9.0 still standing means that nothing was
        // written there.
        std::fill(ol, ol + 64, 9.0f);
        std::fill(orr, orr + 64, 9.0f);
        input.data32 = in;
        output.data32 = out;
        input.channel_count = output.channel_count = 2;
        call.frames_count = 64;
        call.audio_inputs = &input;
        call.audio_outputs = &output;
        call.audio_inputs_count = call.audio_outputs_count = 1;
        call.in_events = events.list();
        call.out_events = ClapHost::discardingOutputEvents();
    }
    bool outputUntouched() const
    {
        // Reads the arrays themselves and not the out pointers, since a case may have set one of
        // those to null.
        return std::all_of(ol, ol + 64, [](float v) { return v == 9.0f; }) &&
               std::all_of(orr, orr + 64, [](float v) { return v == 9.0f; });
    }
};

clap_event_param_value paramValue(clap_id id, double value)
{
    clap_event_param_value e{};
    // Size, time, space, type and flags, in that order: a well-formed event at frame 0, from which
    // the cases change one field at a time.
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    // In CLAP -1 is the wildcard for note, port, channel and key, so the change addresses the
    // parameter as a whole.
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = value;
    return e;
}

}  // namespace

TEST(ClapHostile, MalformedProcessRecordsAreRefusedTouchingNothing)
{
    double d[64];
    double* doubles[] = {d, d};
    float* nulls[] = {nullptr, nullptr};
    // Each case spoils one thing in a valid record, so the refusal can be put down to it. The
    // frame counts sit at the edges: 0x80000000 is one more than a signed 32-bit count can hold,
    // and 0xffffffff is the largest unsigned one.
    const struct {
        const char* name;
        // A std::function and not a plain function pointer, because some of the lambdas capture
        // the local arrays.
        std::function<void(ProcessRecord&)> spoil;
    } cases[] = {
        {"no inputs", [](ProcessRecord& p) { p.call.audio_inputs = nullptr; }},
        {"no outputs", [](ProcessRecord& p) { p.call.audio_outputs = nullptr; }},
        {"no input ports", [](ProcessRecord& p) { p.call.audio_inputs_count = 0; }},
        {"two output ports", [](ProcessRecord& p) { p.call.audio_outputs_count = 2; }},
        {"mono input", [](ProcessRecord& p) { p.input.channel_count = 1; }},
        {"three output channels", [](ProcessRecord& p) { p.output.channel_count = 3; }},
        {"no channel arrays", [](ProcessRecord& p) { p.input.data32 = nullptr; }},
        {"null channels", [&](ProcessRecord& p) { p.input.data32 = nulls; }},
        {"a null output channel", [](ProcessRecord& p) { p.out[1] = nullptr; }},
        {"64-bit input, 32-bit output",
         [&](ProcessRecord& p) {
             // Each side is valid by itself; what is wrong is that the two sample formats differ
             // within one call.
             p.input.data32 = nullptr;
             p.input.data64 = doubles;
         }},
        {"more frames than a block can hold", [](ProcessRecord& p) { p.call.frames_count = 0x80000000u; }},
        {"the most frames", [](ProcessRecord& p) { p.call.frames_count = 0xffffffffu; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New twins for each case, so that damage from one cannot show up under the name of
        // another.
        Twins t(50);
        ProcessRecord p;
        c.spoil(p);
        EXPECT_EQ(t.a->process(p.call), CLAP_PROCESS_ERROR);
        EXPECT_TRUE(p.outputUntouched());
        // Twin b gets no call in place of the refused one: a refusal must not advance the engine
        // by even a frame.
        EXPECT_TRUE(t.agree());
    }
    Twins t(51);
    EXPECT_EQ(t.a->plugin()->process(t.a->plugin(), nullptr), CLAP_PROCESS_ERROR);
    EXPECT_TRUE(t.agree());
}

// Nothing in these lists is a change of ours: the output is the twin's.
TEST(ClapHostile, EventsOfOtherTypesSpacesIdsOrTooShortAreSkipped)
{
    const struct {
        const char* name;
        std::function<void(ClapEventList&)> fill;
    } cases[] = {
        {"unknown type",
         [](ClapEventList& l) {
             clap_event_param_value e = paramValue(0, 0.9);
             // The event is otherwise a valid change of parameter 0 to 0.9, which would be heard
             // if it were applied. The one type missing here is 5, CLAP_EVENT_PARAM_VALUE itself.
             for (std::uint16_t type : {0, 1, 4, 6, 7, 8, 9, 10, 12, 13, 0xffff}) {
                 e.header.type = type;
                 l.addRaw(&e, sizeof e);
             }
         }},
        {"another space",
         [](ClapEventList& l) {
             clap_event_param_value e = paramValue(0, 0.9);
             // The core space is 0, so under space 1 the same type number means something else.
             e.header.space_id = 1;
             l.addRaw(&e, sizeof e);
         }},
        {"unknown ids",
         [](ClapEventList& l) {
             // The ids in use are 0 to 4 and 100; these are their neighbours and the largest
             // possible id.
             for (clap_id id : {5u, 6u, 99u, 101u, 0xffffffffu}) l.addParamValue(3, id, 0.9);
         }},
        {"shorter than a value event",
         [](ClapEventList& l) {
             clap_event_param_value e = paramValue(0, 0.9);
             // Nothing, a bare header of 16 bytes, a header with only the parameter id after it,
             // and one byte short of a whole event. Reading the value on trust would run past the
             // size the event claims.
             for (std::uint32_t size : {0u, 16u, 20u, static_cast<std::uint32_t>(sizeof e - 1)}) {
                 e.header.size = size;
                 // At least a whole header is handed over, even when the claimed size is 0,
                 // because the size field has to be readable before it can be rejected.
                 l.addRaw(&e, size < sizeof e.header ? sizeof e.header : size);
             }
         }},
        {"null entries", [](ClapEventList& l) { l.addNull(); }},
        {"a gesture for a real id",
         [](ClapEventList& l) {
             // A gesture only tells that the user has taken hold of parameter 0; it carries no
             // value to apply.
             clap_event_param_gesture g{{sizeof g, 0, 0, CLAP_EVENT_PARAM_GESTURE_BEGIN, 0}, 0};
             l.addRaw(&g, sizeof g);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Twins t(52);
        ProcessRecord p;
        c.fill(p.events);
        EXPECT_EQ(t.a->process(p.call), CLAP_PROCESS_CONTINUE);
        // The twin renders the same 64 silent frames without events, so that both have advanced
        // equally before they are compared.
        EXPECT_EQ(t.b->process<float>(p.in, p.out, 64), CLAP_PROCESS_CONTINUE);
        // The same list again by the other way in: flush has to skip what process skips.
        t.a->params().flush(t.a->plugin(), p.events.list(), ClapHost::discardingOutputEvents());
        EXPECT_TRUE(t.agree());
    }
    // A list without its functions holds nothing.
    Twins t(53);
    ProcessRecord p;
    const clap_input_events broken = {nullptr, nullptr, nullptr};
    p.call.in_events = &broken;
    EXPECT_EQ(t.a->process(p.call), CLAP_PROCESS_CONTINUE);
    p.call.in_events = nullptr;
    EXPECT_EQ(t.a->process(p.call), CLAP_PROCESS_CONTINUE);
    t.a->params().flush(t.a->plugin(), nullptr, nullptr);
    // Two calls, to match the two that a has processed above; flush renders nothing and needs no
    // counterpart.
    EXPECT_EQ(t.b->process<float>(p.in, p.out, 64), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(t.b->process<float>(p.in, p.out, 64), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE(t.agree());
}

// A list whose size claims `count` entries, giving for index i a change of parameter 0 to
// i / 1000 (mod 1) at frame 0, or null from `nullFrom` on; it counts what it is asked for.
struct ClaimingList {
    std::uint32_t count, nullFrom;
    // Counts every request, including one answered with null, so a list whose fifth entry is null
    // is asked 5 times.
    long calls = 0;
    std::uint32_t lastAsked = 0;
    // One event serves every index: get overwrites its value, so an entry is good only until the
    // next request.
    clap_event_param_value event = paramValue(0, 0.0);
    // Holds this object's address, from which of() gets back to it, so a list must not be copied
    // or moved once built.
    clap_input_events record{this, &ClaimingList::size, &ClaimingList::get};

    // Index 3 gives 0.003 and index 65535 gives 535 / 1000 = 0.535, so the parameter's final value
    // tells which entry was the last one applied.
    static double valueOf(std::uint32_t index) { return (index % 1000) / 1000.0; }
    static std::uint32_t CLAP_ABI size(const clap_input_events* list) { return of(list).count; }
    static const clap_event_header* CLAP_ABI get(const clap_input_events* list, std::uint32_t index)
    {
        ClaimingList& self = of(list);
        ++self.calls;
        self.lastAsked = index;
        if (index >= self.nullFrom) return nullptr;
        self.event.value = valueOf(index);
        return &self.event.header;
    }
    static ClaimingList& of(const clap_input_events* list) { return *static_cast<ClaimingList*>(list->ctx); }
};

// However many events a list claims, one call reads no more than 65,536 of them, and none after
// the first entry the host cannot give (a null event), where the list ends: the changes before
// it still count, none after it.
TEST(ClapHostile, WhatOneCallReadsOfAnEventListIsBounded)
{
    constexpr std::uint32_t kMost = 0x7fffffffu;
    // An entirely null list costs one request and leaves the parameter at its default of 0.5. With
    // ten entries and the fifth null, indexes 0 to 3 are applied and the value is that of index 3.
    // The last row sits exactly on the limit, so all its entries count.
    const struct {
        const char* name;
        std::uint32_t count, nullFrom;
        long calls;
        double value;  // parameter 0's after the call
    } cases[] = {
        {"INT32_MAX entries, all null", kMost, 0, 1, 0.5},
        {"UINT32_MAX entries, all null", 0xffffffffu, 0, 1, 0.5},
        {"INT32_MAX entries, all given", kMost, kMost, 65536, ClaimingList::valueOf(65535)},
        {"ten entries, the fifth null", 10, 4, 5, ClaimingList::valueOf(3)},
        {"65,536 entries", 65536, 65536, 65536, ClaimingList::valueOf(65535)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit has to hold on both ways in, process and flush.
        for (bool flushed : {false, true}) {
            ClapHost host;
            auto instance = startedClapInstance(60, host, 44100, 64);
            ClaimingList list{c.count, c.nullFrom};
            ProcessRecord p;
            p.call.in_events = &list.record;
            if (flushed) {
                instance->stopProcessing();
                instance->params().flush(instance->plugin(), &list.record, ClapHost::discardingOutputEvents());
            } else {
                EXPECT_EQ(instance->process(p.call), CLAP_PROCESS_CONTINUE);
            }
            EXPECT_EQ(list.calls, c.calls);
            // The value is kept as a float, so the expected number takes the same rounding before
            // an exact comparison.
            EXPECT_EQ(instance->parameterValue(0), static_cast<double>(static_cast<float>(c.value)));
        }
    }
}

// Zero frames apply the changes and touch no buffer, whatever the pointers.
TEST(ClapHostile, ZeroFramesOnlyApplyTheChanges)
{
    Twins t(55);
    ProcessRecord p;
    p.call.frames_count = 0;
    p.call.audio_inputs = nullptr;
    p.call.audio_outputs = nullptr;
    p.call.audio_inputs_count = p.call.audio_outputs_count = 0;
    p.events.addParamValue(0, 0, 0.3);
    // Frame 7 lies outside a block of no frames, yet the change must not be lost.
    p.events.addParamValue(7, 1, 0.6);
    EXPECT_EQ(t.a->process(p.call), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(t.a->parameterValue(0), static_cast<double>(0.3f));
    EXPECT_EQ(t.a->parameterValue(1), static_cast<double>(0.6f));
    ClapEventList same;
    same.addParamValue(0, 0, 0.3);
    same.addParamValue(0, 1, 0.6);
    // The twin gets the same two values through flush, which renders nothing either, so both start
    // agree() from the same place.
    t.b->params().flush(t.b->plugin(), same.list(), ClapHost::discardingOutputEvents());
    EXPECT_TRUE(t.agree());
}

// A record that is not one of ours, or none at all, is refused by every function.
TEST(ClapHostile, NullAndForeignRecordsAreRefused)
{
    ClapHost host;
    auto instance = newClapInstance(host);
    const clap_plugin* real = instance->plugin();
    // It carries the real plugin_data, so looking at that pointer alone would accept it; the
    // record's own address has to be checked as well.
    clap_plugin foreign = *real;  // the functions, but another record
    clap_plugin empty = *real;
    empty.plugin_data = nullptr;
    const clap_plugin_params& params = instance->params();
    const clap_plugin_state& state = instance->state();
    const clap_plugin_audio_ports& ports = instance->audioPorts();
    MemoryOStream out;
    MemoryIStream in(std::vector<unsigned char>(20, 0));
    ProcessRecord p;
    clap_param_info info;
    clap_audio_port_info port;
    double value = 0;
    char text[32];
    const clap_plugin* const refused[] = {nullptr, &foreign, &empty};
    for (const clap_plugin* bad : refused) {
        EXPECT_FALSE(real->init(bad));
        EXPECT_FALSE(real->activate(bad, 44100, 1, 512));
        EXPECT_FALSE(real->start_processing(bad));
        real->stop_processing(bad);
        real->reset(bad);
        real->deactivate(bad);
        real->on_main_thread(bad);
        EXPECT_EQ(real->process(bad, &p.call), CLAP_PROCESS_ERROR);
        EXPECT_EQ(real->get_extension(bad, "clap.params"), nullptr);
        EXPECT_EQ(params.count(bad), 0u);
        EXPECT_FALSE(params.get_info(bad, 0, &info));
        EXPECT_FALSE(params.get_value(bad, 0, &value));
        EXPECT_FALSE(params.value_to_text(bad, 0, 0.5, text, sizeof text));
        EXPECT_FALSE(params.text_to_value(bad, 0, "0.5", &value));
        params.flush(bad, p.events.list(), nullptr);
        EXPECT_FALSE(state.save(bad, out.stream()));
        EXPECT_FALSE(state.load(bad, in.stream()));
        EXPECT_EQ(ports.count(bad, true), 0u);
        EXPECT_FALSE(ports.get(bad, 0, true, &port));
        EXPECT_EQ(instance->tail().get(bad), 0u);
        // If the foreign record were accepted here, the real instance would be destroyed with it
        // and the last check of this test would use freed memory.
        real->destroy(bad);
    }
    EXPECT_TRUE(p.outputUntouched());
    EXPECT_EQ(out.calls, 0);
    // Refused before the stream is touched, not after reading a state and finding no one to give
    // it to.
    EXPECT_EQ(in.calls, 0);
    EXPECT_EQ(params.count(real), 6u);  // the real one still answers
}

TEST(ClapHostile, ProcessingOutOfOrderIsRefused)
{
    ClapHost host;
    auto instance = newClapInstance(host);
    ProcessRecord p;
    EXPECT_EQ(instance->process(p.call), CLAP_PROCESS_ERROR);  // before activate
    ASSERT_TRUE(instance->activate(44100, 1, 64));
    EXPECT_EQ(instance->process(p.call), CLAP_PROCESS_ERROR);  // before start_processing
    EXPECT_TRUE(p.outputUntouched());
    instance->reset();  // active: allowed
    ASSERT_TRUE(instance->startProcessing());
    EXPECT_EQ(instance->process(p.call), CLAP_PROCESS_CONTINUE);
    instance->stopProcessing();
    // A new record, because the successful call above has written over the markers in p.
    ProcessRecord q;
    EXPECT_EQ(instance->process(q.call), CLAP_PROCESS_ERROR);  // after stop_processing
    EXPECT_TRUE(q.outputUntouched());
}

}  // namespace mistvale::tests
