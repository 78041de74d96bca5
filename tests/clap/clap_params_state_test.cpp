// The extensions a host reads on the main thread: the port pair, the six parameters with their
// texts, the state (the VST 2.4 chunk, then the bypass) through streams that move a few bytes a
// call, the latency and the tail. The VST 2.4 plug-in is the reference for every text and every
// byte of the chunk.
#include "dsp/chosen_values.h"
#include "formats/common/state_chunk.h"
#include "formats/common/tail_length.h"
#include "tests/clap/clap_plugin_under_test.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace mistvale::tests {

using namespace formats;

namespace {

// The id is not the index: get_info lists the bypass at index 5, right after the table's ids 0 to
// 4.
constexpr clap_id kBypass = 100;

// Copies the floats in the machine's own byte order, four bytes each, so five values give the
// twenty bytes of a chunk. This matches the chunk on a little-endian machine.
std::vector<unsigned char> chunkOf(const std::vector<float>& values)
{
    std::vector<unsigned char> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The bypass record after the chunk: its tag, then 0 or 1, little-endian.
std::vector<unsigned char> bypassRecord(std::uint32_t word)
{
    // Just the low byte of the word is kept: 2 comes out as 2, but 256 would come out as 0 and has
    // to be spelled out byte by byte instead.
    return {'M', 'V', 'b', 'p', static_cast<unsigned char>(word), 0, 0, 0};
}

std::vector<unsigned char> joined(std::vector<unsigned char> a, const std::vector<unsigned char>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<double> valuesOf(const ClapInstance& instance)
{
    std::vector<double> values;
    for (clap_id id : {0u, 1u, 2u, 3u, 4u}) values.push_back(instance.parameterValue(id));
    return values;
}

}  // namespace

TEST(ClapAudioPorts, OneStereoMainPortEachWayIn32Or64BitsUsableInPlace)
{
    ClapHost host;
    auto instance = newClapInstance(host);
    const clap_plugin_audio_ports& ports = instance->audioPorts();
    const clap_plugin* p = instance->plugin();
    clap_audio_port_info in{}, out{};
    ASSERT_EQ(ports.count(p, true), 1u);
    ASSERT_EQ(ports.count(p, false), 1u);
    ASSERT_TRUE(ports.get(p, 0, true, &in));
    ASSERT_TRUE(ports.get(p, 0, false, &out));
    for (const clap_audio_port_info* info : {&in, &out}) {
        EXPECT_EQ(info->flags, 1u | 2u | 8u);  // main, 64-bit capable, one sample size for all ports
        EXPECT_EQ(info->channel_count, 2u);
        EXPECT_STREQ(info->port_type, "stereo");
        EXPECT_GT(std::strlen(info->name), 0u);
    }
    EXPECT_NE(in.id, out.id);
    EXPECT_EQ(in.in_place_pair, out.id);
    EXPECT_EQ(out.in_place_pair, in.id);
    EXPECT_FALSE(ports.get(p, 1, true, &in));
    EXPECT_FALSE(ports.get(p, 0, true, nullptr));
}

TEST(ClapParams, TheFiveTableParametersThenTheBypass)
{
    ClapHost host;
    auto instance = newClapInstance(host);
    const clap_plugin_params& params = instance->params();
    const clap_plugin* p = instance->plugin();
    ASSERT_EQ(params.count(p), 6u);
    // The rows stand in index order, so a parameter that moves fails the test just as a renamed
    // one does.
    const struct {
        clap_id id;
        const char* name;
        std::uint32_t flags;
        double defaultValue;
    } expected[] = {
        {0, "Replace", 32, 0.5}, {1, "Derez", 32, 1.0},   {2, "Filter", 32, 1.0},
        {3, "Wider", 32, 0.0},   {4, "Dry/Wet", 32, 1.0}, {100, "Bypass", 16 | 1 | 32, 0.0},
    };
    for (std::uint32_t index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        clap_param_info info;
        // Fills the struct with a non-zero pattern first, so a field that get_info leaves
        // unwritten shows up as a wrong value. With zeros, an unset module or min_value would pass
        // by luck.
        std::memset(&info, 0x55, sizeof info);
        ASSERT_TRUE(params.get_info(p, index, &info));
        EXPECT_EQ(info.id, expected[index].id);
        EXPECT_STREQ(info.name, expected[index].name);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.flags, expected[index].flags);
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        EXPECT_EQ(info.default_value, expected[index].defaultValue);
        EXPECT_EQ(instance->parameterValue(info.id), expected[index].defaultValue);
    }
    clap_param_info info;
    EXPECT_FALSE(params.get_info(p, 6, &info));
    EXPECT_FALSE(params.get_info(p, 0, nullptr));
    // These are the neighbours of the known ids, 5 after the table and 99 and 101 around the
    // bypass, plus the largest 32-bit id.
    for (clap_id unknown : {5u, 99u, 101u, 0xffffffffu}) EXPECT_TRUE(std::isnan(instance->parameterValue(unknown)));
    EXPECT_FALSE(params.get_value(p, 0, nullptr));
}

// The texts are the VST 2.4 display's, and each reads back as the value it shows.
TEST(ClapParams, TextsAreTheVstDisplaysAndReadBack)
{
    ClapHost host;
    auto instance = newClapInstance(host);
    auto vst = newInstance();
    const clap_plugin_params& params = instance->params();
    const clap_plugin* p = instance->plugin();
    const double inf = std::numeric_limits<double>::infinity();
    // Values inside the range, its two ends and values far outside it. 0.999999999 rounds to 1 as
    // a float, so it must show the same text as 1.0.
    for (double value : {0.5, 0.7, 1.0, 0.0, 0.123456789, 1e-9, 0.999999999, 1.5, -0.25, 12.0, inf, -inf, 1e300}) {
        for (clap_id id = 0; id < 5; ++id) {
            SCOPED_TRACE(std::to_string(value) + " for id " + std::to_string(id));
            vst->setParameter(static_cast<VstInt32>(id), static_cast<float>(value));
            const std::string text = instance->valueText(id, value);
            EXPECT_EQ(text, vst->parameterDisplay(static_cast<VstInt32>(id)));
            // No accepted text gives minus one, so it tells whether a refused call wrote to the
            // output.
            double back = -1;
            if (value >= 0.0 && value <= 1.0) {
                ASSERT_TRUE(params.text_to_value(p, id, text.c_str(), &back));
                // Compares texts and not numbers, because a text holds a limited number of digits.
                // The value read back may differ from the original as long as it shows the same.
                EXPECT_EQ(instance->valueText(id, back), text);
            } else {
                // Outside the range: refused, as the control never offers it.
                EXPECT_FALSE(params.text_to_value(p, id, text.c_str(), &back));
                EXPECT_EQ(back, -1);
            }
        }
    }
    EXPECT_EQ(instance->valueText(0, 0.5), "0.500000");
    EXPECT_EQ(instance->valueText(kBypass, 0.0), "Off");
    EXPECT_EQ(instance->valueText(kBypass, 1.0), "On");

    double value = -1;
    // A leading space is accepted. For the bypass a number works as well as the word and is turned
    // into a switch at 0.5: 0.4 gives 0 and 0.5 gives 1.
    const struct {
        clap_id id;
        const char* text;
        double value;
    } accepted[] = {{0, "0.25", 0.25},     {3, " 1", 1.0},      {4, "0", 0.0},         {kBypass, "On", 1.0},
                    {kBypass, "Off", 0.0}, {kBypass, "1", 1.0}, {kBypass, "0.4", 0.0}, {kBypass, "0.5", 1.0}};
    for (const auto& a : accepted) {
        ASSERT_TRUE(params.text_to_value(p, a.id, a.text, &value)) << a.text;
        EXPECT_EQ(value, a.value) << a.text;
    }
    // The whole text has to match, so a trailing space, a decimal comma or a lower-case "on" is
    // refused. The number must also lie from 0 to 1. 1e-50 does, but it is too small for a float
    // and is refused as text, although an event with that value is stored.
    const struct {
        clap_id id;
        const char* text;
    } refused[] = {{0, ""},        {0, "abc"},   {0, "0,5"},    {0, "On "},      {0, "5"},        {1, "-3"},
                   {4, "1e30"},    {2, "1.5"},   {3, "-0.25"},  {kBypass, "7"},  {kBypass, "-1"}, {kBypass, "on"},
                   {kBypass, "2"}, {4, "1e-50"}, {0, "-1e-30"}, {2, "1.0000001"}};
    for (const auto& r : refused) {
        value = -1;
        EXPECT_FALSE(params.text_to_value(p, r.id, r.text, &value)) << r.text << " for id " << r.id;
        EXPECT_EQ(value, -1);
    }
    EXPECT_FALSE(params.text_to_value(p, 0, nullptr, &value));
    EXPECT_FALSE(params.text_to_value(p, 0, "0.5", nullptr));
    EXPECT_FALSE(params.text_to_value(p, 7, "0.5", &value));

    char small[4];
    ASSERT_TRUE(params.value_to_text(p, 0, 0.5, small, sizeof small));
    EXPECT_STREQ(small, "0.5");  // cut to the host's buffer, terminated
    // A size of zero leaves no room even for the terminator, so this is refused and not cut. A
    // null buffer and the unknown id 42 are refused as well.
    EXPECT_FALSE(params.value_to_text(p, 0, 0.5, small, 0));
    EXPECT_FALSE(params.value_to_text(p, 0, 0.5, nullptr, 16));
    EXPECT_FALSE(params.value_to_text(p, 42, 0.5, small, sizeof small));
}

// Stored as the VST 2.4 setParameter stores a value: converted to float, not clamped.
TEST(ClapParams, ValuesAreStoredAsFloatsUnclamped)
{
    ClapHost host;
    auto instance = newClapInstance(host);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The conversion to float is where values change: 1e300 becomes infinity, 1e-50 becomes 0 and
    // 0.1 loses digits, while 1.5 and -0.25 come through exactly although they lie outside the
    // range.
    for (double sent : {0.1, 1.5, -0.25, 1e300, -1e300, inf, nan, 1e-50}) {
        SCOPED_TRACE(sent);
        ClapEventList events;
        events.addParamValue(0, 2, sent);
        instance->params().flush(instance->plugin(), events.list(), ClapHost::discardingOutputEvents());
        const double stored = instance->parameterValue(2);
        const double expected = static_cast<double>(static_cast<float>(sent));
        // Compares the bits, so a different sign or last digit counts. NaN has many bit patterns,
        // so there it is enough that both are NaN.
        EXPECT_TRUE(std::memcmp(&stored, &expected, sizeof stored) == 0 || (std::isnan(stored) && std::isnan(sent)));
    }
    // Unlike the other five, the bypass is stored as a switch, 1 from 0.5 up and 0 below. NaN
    // compares false with 0.5 and ends as 0. The instance is kept through the loop, so 0.4999 has
    // to switch off a bypass that is on.
    for (double sent : {1.0, 0.5, 0.75, 0.4999, nan}) {
        ClapEventList events;
        events.addParamValue(0, kBypass, sent);
        instance->params().flush(instance->plugin(), events.list(), ClapHost::discardingOutputEvents());
        EXPECT_EQ(instance->parameterValue(kBypass), sent >= 0.5 ? 1.0 : 0.0) << sent;
    }
}

TEST(ClapState, SavesTheVstChunkThenTheBypassThroughShortWrites)
{
    ClapHost host;
    auto instance = newClapInstance(host);
    const std::vector<unsigned char> defaults = {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00,
                                                 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F};
    // A stream may take fewer bytes than it is offered, so save has to go on from where the last
    // write stopped until all 28 are out. A stride of 3 stops inside a float.
    for (std::size_t chunk : {kWholeBuffer, std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
        MemoryOStream out(chunk);
        ASSERT_TRUE(instance->state().save(instance->plugin(), out.stream())) << chunk;
        EXPECT_EQ(out.bytes, joined(defaults, bypassRecord(0))) << chunk;
    }
    const ParameterValues set = withValues({{ParameterId::replace, 0.25f},
                                            {ParameterId::derez, 0.7f},
                                            {ParameterId::filter, 0.125f},
                                            {ParameterId::wider, 1.0f},
                                            {ParameterId::dryWet, 0.0f}});
    // The same set goes to the VST 2.4 plug-in below. The bypass needs an event of its own, as
    // flushValues does not send it.
    flushValues(*instance, set);
    ClapEventList bypass;
    bypass.addParamValue(0, kBypass, 1.0);
    instance->params().flush(instance->plugin(), bypass.list(), ClapHost::discardingOutputEvents());
    auto vst = newInstance();
    setAll(*vst, set);
    MemoryOStream out(2);
    ASSERT_TRUE(instance->state().save(instance->plugin(), out.stream()));
    EXPECT_EQ(out.bytes, joined(vst->chunk(), bypassRecord(1)));

    for (long failAt : {0L, 3L}) {
        MemoryOStream failing(4, failAt);
        EXPECT_FALSE(instance->state().save(instance->plugin(), failing.stream())) << failAt;
    }
    // A write that takes zero bytes makes no progress, and repeating it would loop for ever. Save
    // may try once and must then give up.
    MemoryOStream stuck(0);  // takes nothing, ever
    EXPECT_FALSE(instance->state().save(instance->plugin(), stuck.stream()));
    EXPECT_LE(stuck.calls, 1);
    EXPECT_FALSE(instance->state().save(instance->plugin(), nullptr));
}

TEST(ClapState, LoadsThroughShortReadsClampsAsTheVstAndTellsTheHost)
{
    // The first two values lie outside 0 to 1 and must load as 0 and 1. Values that come as events
    // are stored unclamped, so the clamp belongs to the load path.
    const std::vector<unsigned char> bytes = chunkOf({-0.5f, 2.0f, 0.25f, 1.0f, 0.0f});
    for (std::size_t chunk : {kWholeBuffer, std::size_t{1}, std::size_t{3}, std::size_t{19}}) {
        SCOPED_TRACE(chunk);
        ClapHost host;
        auto instance = newClapInstance(host);
        std::vector<unsigned char> longer = joined(bytes, bypassRecord(1));
        longer.insert(longer.end(), {1, 2, 3, 4, 5});
        MemoryIStream in(longer, chunk);
        ASSERT_TRUE(instance->state().load(instance->plugin(), in.stream()));
        EXPECT_EQ(in.position(), 28u);  // the chunk and the bypass, nothing after them
        EXPECT_EQ(valuesOf(*instance), (std::vector<double>{0.0, 1.0, 0.25, 1.0, 0.0}));
        EXPECT_EQ(host.valueRescans.load(), 1);
        EXPECT_EQ(instance->parameterValue(kBypass), 1.0);
    }
    ClapHost::Offers offers;
    // With no params extension in the host there is nobody to tell about the new values, and load
    // must succeed all the same.
    offers.params = false;
    ClapHost without(offers);
    auto instance = newClapInstance(without);
    MemoryIStream in(bytes);
    EXPECT_TRUE(instance->state().load(instance->plugin(), in.stream()));
}

// A stream that ends, fails or lies before the twenty bytes are in changes nothing.
TEST(ClapState, AStreamThatEndsOrFailsEarlyIsRefusedAndChangesNothing)
{
    // Each value differs from its default, so even one stored too early would show in the check
    // below.
    const std::vector<unsigned char> full = chunkOf({0.1f, 0.2f, 0.3f, 0.4f, 0.6f});
    // The stream fails from call failAt on, counted from 0, with -1 for no failure. Eight bytes a
    // call and a failure at call 2 mean that 16 of the 20 bytes arrive first.
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        std::size_t chunk;
        long failAt;
        bool overclaim;
    } cases[] = {
        {"empty", {}, kWholeBuffer, -1, false},
        {"19 bytes", std::vector<unsigned char>(full.begin(), full.end() - 1), kWholeBuffer, -1, false},
        {"19 bytes a byte a call", std::vector<unsigned char>(full.begin(), full.end() - 1), 1, -1, false},
        {"fails at once", full, kWholeBuffer, 0, false},
        {"fails on the third call", full, 8, 2, false},
        {"claims more than it gave", full, 8, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClapHost host;
        auto instance = newClapInstance(host);
        MemoryIStream in(c.bytes, c.chunk, c.failAt, c.overclaim);
        EXPECT_FALSE(instance->state().load(instance->plugin(), in.stream()));
        EXPECT_EQ(valuesOf(*instance), (std::vector<double>{0.5, 1.0, 1.0, 0.0, 1.0}));
        EXPECT_EQ(host.valueRescans.load(), 0);
        EXPECT_LE(in.calls, 256);
    }
    ClapHost host;
    auto instance = newClapInstance(host);
    EXPECT_FALSE(instance->state().load(instance->plugin(), nullptr));
    const clap_istream noRead = {nullptr, nullptr};
    EXPECT_FALSE(instance->state().load(instance->plugin(), &noRead));
}

// What follows the chunk sets the bypass only if it is the bypass record; anything else there (the
// end of a 1.0.0 state or of a VST 2.4 chunk, another tag, a word neither 0 nor 1, a record cut
// short, a stream that fails) leaves it off. No more than the record's eight bytes are read.
TEST(ClapState, TheBypassComesFromTheRecordAfterTheChunk)
{
    const std::vector<unsigned char> chunk = chunkOf({0.1f, 0.2f, 0.3f, 0.4f, 0.6f});
    // failAt is given in bytes here and turned into a call number for each stride. read is how
    // many bytes past the chunk must have been taken, so the record cut short counts the six that
    // were there.
    const struct {
        const char* name;
        std::vector<unsigned char> after;
        long failAt;
        std::size_t read;
        bool bypass;
    } cases[] = {
        {"nothing", {}, -1, 0, false},
        {"on", bypassRecord(1), -1, 8, true},
        {"off", bypassRecord(0), -1, 8, false},
        {"on, then a VST3 program record", joined(bypassRecord(1), {'M', 'V', 'p', 'g', 3, 0, 0, 0}), -1, 8, true},
        {"a word of 2", bypassRecord(2), -1, 8, false},
        {"a word of 256", {'M', 'V', 'b', 'p', 0, 1, 0, 0}, -1, 8, false},
        {"another tag", {'M', 'V', 'p', 'g', 1, 0, 0, 0}, -1, 8, false},
        {"cut short", {'M', 'V', 'b', 'p', 1, 0}, -1, 6, false},
        {"a stream failing after the chunk", bypassRecord(1), 20, 0, false},
    };
    for (const auto& c : cases) {
        for (std::size_t perCall : {kWholeBuffer, std::size_t{1}, std::size_t{5}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(perCall) + " bytes a call");
            ClapHost host;
            auto instance = newClapInstance(host);
            ClapEventList before;
            // Starts from the opposite of the expected bypass, so a load that leaves it untouched
            // fails. This matters for the cases with no valid record, where load has to switch it
            // off.
            before.addParamValue(0, kBypass, c.bypass ? 0.0 : 1.0);
            instance->params().flush(instance->plugin(), before.list(), ClapHost::discardingOutputEvents());
            // A call number from which the stream fails, counted in this stride's calls.
            const long failAt = c.failAt < 0 ? -1 : perCall == kWholeBuffer ? 1 : c.failAt / static_cast<long>(perCall);
            // In the failing case byte 20 becomes call 1 with the whole buffer, call 20 with one
            // byte a call and call 4 with five. Each lets through exactly the chunk, so load still
            // succeeds.
            MemoryIStream in(joined(chunk, c.after), perCall, failAt);
            ASSERT_TRUE(instance->state().load(instance->plugin(), in.stream()));
            EXPECT_EQ(in.position(), 20u + c.read);
            // The literals are floats widened to double, as the stored values are. The double 0.1
            // would not compare equal to 0.1f.
            EXPECT_EQ(valuesOf(*instance), (std::vector<double>{0.1f, 0.2f, 0.3f, 0.4f, 0.6f}));
            EXPECT_EQ(instance->parameterValue(kBypass), c.bypass ? 1.0 : 0.0);
        }
    }
}

// A session saved while bypassed reopens bypassed: once the fade is done, the output is the input.
TEST(ClapState, ASessionSavedWhileBypassedReopensBypassed)
{
    ClapHost host;
    auto instance = startedClapInstance(5, host);
    const Stereo<float> in = noise<float>(256, 3);
    runClap(*instance, in, {256}, {{10, kBypass, 1.0}});
    MemoryOStream out;
    ASSERT_TRUE(instance->state().save(instance->plugin(), out.stream()));
    // Switches the bypass off again in the running instance, so the 1 read after the load must
    // have come from the saved bytes and not from the earlier event.
    runClap(*instance, in, {256}, {{0, kBypass, 0.0}});
    MemoryIStream back(out.bytes);
    ASSERT_TRUE(instance->state().load(instance->plugin(), back.stream()));
    EXPECT_EQ(instance->parameterValue(kBypass), 1.0);

    ClapHost other;
    auto reopened = newClapInstance(other);
    MemoryIStream saved(out.bytes);
    ASSERT_TRUE(reopened->state().load(reopened->plugin(), saved.stream()));
    ASSERT_TRUE(reopened->start(44100));
    const Stereo<float> later = noise<float>(4096, 4);
    const Stereo<float> processed = runClap(*reopened, later, {512});
    // The first block of 512 frames is left out because the fade may still run there. From then on
    // the samples must be equal, with no tolerance.
    EXPECT_EQ(slice(processed, 512, 4096), slice(later, 512, 4096));
}

TEST(ClapState, PresetsMoveBetweenTheFormats)
{
    const ParameterValues set = withValues({{ParameterId::replace, 0.9f},
                                            {ParameterId::derez, 0.3f},
                                            {ParameterId::filter, 0.6f},
                                            {ParameterId::wider, 0.2f},
                                            {ParameterId::dryWet, 0.8f}});
    auto vst = newInstance();
    setAll(*vst, set);
    ClapHost host;
    auto instance = newClapInstance(host);
    // The VST 2.4 chunk is passed on as it is, five bytes a call. No bypass record follows it, and
    // load accepts that.
    MemoryIStream in(vst->chunk(), 5);
    ASSERT_TRUE(instance->state().load(instance->plugin(), in.stream()));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(instance->parameterValue(static_cast<clap_id>(i)), static_cast<double>(set[i]));
}

TEST(ClapLatencyAndTail, NoLatencyAndTheTailOfTheSettings)
{
    ClapHost host;
    auto instance = newClapInstance(host);
    const auto* latency = instance->extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->get(instance->plugin()), 0u);

    const ParameterValues settings[] = {kDefaultParameterValues, withValues({{ParameterId::replace, 0.1f}}),
                                        withValues({{ParameterId::replace, 0.9f},
                                                    {ParameterId::derez, 0.3f},
                                                    {ParameterId::filter, 0.5f},
                                                    {ParameterId::wider, 0.5f},
                                                    {ParameterId::dryWet, 0.5f}}),
                                        withValues({{ParameterId::replace, 1.0f}})};
    for (const ParameterValues& values : settings) {
        for (double rate : {44100.0, 96000.0}) {
            ClapHost h;
            auto i = newClapInstance(h);
            flushValues(*i, values);
            ASSERT_TRUE(i->activate(rate));
            // The expected tail comes from tailLengthFrames with the same values and rate. The
            // plug-in reports 32 bits, so a longer figure is held at 2147483647.
            const std::uint64_t frames = tailLengthFrames(values, static_cast<float>(rate));
            const std::uint32_t expected = frames >= 2147483647u ? 2147483647u : static_cast<std::uint32_t>(frames);
            EXPECT_EQ(i->tail().get(i->plugin()), expected) << values[ParameterId::replace] << " at " << rate;
            // Checked against the plain number as well, because the expected value above would
            // follow any change in tailLengthFrames.
            if (values[ParameterId::replace] == 1.0f) {
                EXPECT_EQ(i->tail().get(i->plugin()), 2147483647u);
            }
        }
    }
}

// Told from the audio thread, once per change of the figure, not per change of a value.
TEST(ClapLatencyAndTail, TheHostHearsOfATailThatChangesWithTheSettings)
{
    ClapHost host;
    auto instance = startedClapInstance(1, host, 48000, 512);
    const Stereo<float> in = noise<float>(512, 1);
    runClap(*instance, in);
    EXPECT_EQ(host.tailChanges.load(), 0);
    ParameterValues values = kDefaultParameterValues;
    int told = 0;
    // Frame, id and value, each run in a block of its own. The second entry repeats Replace 0.9,
    // so it must not add a report.
    const TimedChange changes[] = {
        {100, 0, 0.9}, {10, 0, 0.9}, {10, 3, 0.3}, {300, 1, 0.5}, {0, 4, 0.5}, {0, 0, 1.0}, {0, 0, 0.2},
    };
    for (const TimedChange& change : changes) {
        SCOPED_TRACE("id " + std::to_string(change.id) + " to " + std::to_string(change.value));
        const std::uint64_t before = tailLengthFrames(values, 48000);
        values[change.id] = static_cast<float>(change.value);
        const std::uint64_t after = tailLengthFrames(values, 48000);
        // Lengths are capped before they are compared, since two lengths above the cap look the
        // same to the host and a move between them is no change.
        if (std::min<std::uint64_t>(after, 2147483647u) != std::min<std::uint64_t>(before, 2147483647u)) ++told;
        runClap(*instance, in, {512}, {change});
        EXPECT_EQ(host.tailChanges.load(), told);
        EXPECT_EQ(instance->tail().get(instance->plugin()), std::min<std::uint64_t>(after, 2147483647u));
    }
    // Makes sure the changes did move the tail. With a count of 0 the loop would pass without
    // showing anything.
    EXPECT_GE(told, 3);  // Replace 0.9, 1 and 0.2 change it
}

}  // namespace mistvale::tests
