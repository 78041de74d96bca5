// The component state: the 20 bytes of the VST 2.4 chunk, so that presets move between the
// formats, then the bypass and the program chosen last, each a tagged record; read exactly,
// through streams that move any number of bytes per call, and no further than what is ours; a
// short stream refused with nothing changed. The controller's own state is empty.
#include "dsp/chosen_values.h"
#include "tests/vst3/vst3_plugin_under_test.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace mistvale::tests {

namespace {

using Bytes = std::vector<unsigned char>;

// Lays each value out as its four bytes in memory, so a state can be written as numbers: on a
// little-endian machine 0.5f becomes 00 00 00 3F, the order the chunk uses.
Bytes floats(std::initializer_list<float> values)
{
    Bytes bytes;
    for (float v : values) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

constexpr ParamID kProgramId = 101;

// A tagged record: four bytes of its tag, then its word, little-endian.
Bytes record(const char* tag, std::uint32_t word)
{
    Bytes bytes(tag, tag + 4);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(word >> (8 * b)));
    return bytes;
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Reads ids 0 to 4, the five parameters whose floats make up the 20 bytes; the bypass has a test
// of its own below.
std::vector<double> parameters(Vst3Instance& plugin)
{
    std::vector<double> values;
    for (ParamID id = 0; id < 5; ++id) values.push_back(plugin.parameter(id));
    return values;
}

// A stream whose read fails, whose write fails, or which claims more bytes than were asked.
class BrokenStream final : public vst3host::HostObject<IBStream> {
public:
    enum class Fault { failing, overclaiming };
    explicit BrokenStream(Fault fault) : fault(fault) {}
    tresult VST3_CALL read(void*, int32 numBytes, int32* done) override { return answer(numBytes, done); }
    tresult VST3_CALL write(void*, int32 numBytes, int32* done) override { return answer(numBytes, done); }
    tresult VST3_CALL seek(int64, int32, int64*) override { return kResultFalse; }
    tresult VST3_CALL tell(int64*) override { return kResultFalse; }

private:
    // Neither fault touches the caller's buffer. An overclaiming stream reports success with one
    // byte too many, such as 21 for a request of 20, so only a check of the count can catch it; a
    // failing one reports no bytes and an error. The count is optional, hence the null check.
    tresult answer(int32 numBytes, int32* done)
    {
        if (done) *done = fault == Fault::overclaiming ? numBytes + 1 : 0;
        return fault == Fault::overclaiming ? kResultOk : kInternalError;
    }
    Fault fault;
};

}  // namespace

TEST(Vst3State, TheDefaultsAreTheVst2ChunkThenTheBypassAndTheProgram)
{
    auto plugin = newVst3Instance();
    const Bytes chunk = {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00,
                         0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F};
    const Bytes records = {'M', 'V', 'b', 'p', 0, 0, 0, 0, 'M', 'V', 'p', 'g', 0, 0, 0, 0};
    EXPECT_EQ(plugin->state(), joined({chunk, records}));
    auto vst2 = newInstance();
    EXPECT_EQ(vst2->chunk(), chunk);

    plugin->controller().setParamNormalized(kBypassId, 1.0);
    plugin->controller().setParamNormalized(kProgramId, 6.0 / 7.0);
    const Bytes saved = plugin->state();  // the values of the seventh program, then
    EXPECT_EQ(Bytes(saved.begin() + 20, saved.end()), joined({record("MVbp", 1), record("MVpg", 6)}));
}

TEST(Vst3State, PresetsMoveBetweenTheFormatsBothWays)
{
    const ParameterValues p = withValues({{ParameterId::replace, 0.8f},
                                          {ParameterId::derez, 0.25f},
                                          {ParameterId::filter, 0.6f},
                                          {ParameterId::wider, 0.3f},
                                          {ParameterId::dryWet, 0.9f}});
    auto vst2 = newInstance();
    setAll(*vst2, p);
    auto plugin = newVst3Instance();
    ASSERT_EQ(plugin->setState(vst2->chunk()), kResultOk);
    EXPECT_EQ(parameters(*plugin), std::vector<double>(p.begin(), p.end()));
    EXPECT_EQ(plugin->state(), joined({vst2->chunk(), record("MVbp", 0), record("MVpg", 0)}));

    auto other = newVst3Instance();
    for (ParamID id = 0; id < 5; ++id) other->controller().setParamNormalized(id, 0.125 * (id + 1));
    other->controller().setParamNormalized(kBypassId, 1.0);
    auto back = newInstance();
    back->setChunk(other->state());
    for (VstInt32 i = 0; i < 5; ++i) EXPECT_EQ(back->getParameter(i), 0.125f * static_cast<float>(i + 1));
}

TEST(Vst3State, RestoredValuesAreClampedAsTheVst2ChunkIs)
{
    auto plugin = newVst3Instance();
    vst3host::MemoryStream stream(floats({-0.5f, 2.0f, 0.25f, 1.0f, 0.0f}));
    ASSERT_EQ(plugin->component().setState(&stream), kResultOk);
    EXPECT_EQ(parameters(*plugin), (std::vector<double>{0.0, 1.0, 0.25, 1.0, 0.0}));

    // A value set out of range is saved as set, and comes back clamped.
    plugin->controller().setParamNormalized(2, 1.5);
    const Bytes saved = plugin->state();
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 20), floats({0.0f, 1.0f, 1.5f, 1.0f, 0.0f}));
    ASSERT_EQ(plugin->setState(saved), kResultOk);
    EXPECT_EQ(plugin->parameter(2), 1.0);
}

// Streams may move fewer bytes than asked and may hold more after ours: the bypass and the
// program come from the records that follow the chunk, each only if it is one of ours; a state
// without them (saved by 1.0.0, or a VST 2.4 chunk) or with someone else's bytes there leaves the
// bypass off and the first program, and the stream just past what was ours.
TEST(Vst3State, TheRecordsAfterTheChunkAreReadExactlyWhenTheyAreOurs)
{
    const Bytes chunk = floats({0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
    const Bytes junk = {1, 2, 3, 4, 5, 6, 7};
    const struct {
        const char* name;
        Bytes after;
        std::size_t read;  // of the bytes after the chunk
        bool bypass;
        int program;
    } cases[] = {
        {"nothing: a 1.0.0 state", {}, 0, false, 0},
        {"the bypass on", record("MVbp", 1), 8, true, 0},
        {"the bypass on, the fourth program", joined({record("MVbp", 1), record("MVpg", 3)}), 16, true, 3},
        {"the bypass off, the last program", joined({record("MVbp", 0), record("MVpg", 7)}), 16, false, 7},
        {"another party's bytes after ours", joined({record("MVbp", 1), record("MVpg", 2), junk}), 16, true, 2},
        {"another party's bytes after the bypass", joined({record("MVbp", 1), junk}), 8, true, 0},
        {"another party's bytes after the chunk", junk, 0, false, 0},
        {"a bypass word that is neither 0 nor 1", record("MVbp", 2), 0, false, 0},
        {"the bypass cut short", Bytes{'M', 'V', 'b', 'p', 1}, 0, false, 0},
        {"a program beyond the list", joined({record("MVbp", 1), record("MVpg", 8)}), 8, true, 0},
        {"the program before the bypass", joined({record("MVpg", 3), record("MVbp", 1)}), 0, false, 0},
        {"a tag of another case", record("MVBP", 1), 0, false, 0},
    };
    for (const auto& c : cases) {
        for (int32 perCall : {0, 1, 3, 7, 19}) {
            for (bool controller : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(perCall) + " bytes a call" +
                             (controller ? ", through the controller" : ""));
                auto plugin = newVst3Instance();
                plugin->controller().setParamNormalized(kProgramId, 5.0 / 7.0);
                plugin->controller().setParamNormalized(kBypassId, c.bypass ? 0.0 : 1.0);
                vst3host::MemoryStream in(joined({chunk, c.after}), perCall);
                ASSERT_EQ(controller ? plugin->controller().setComponentState(&in) : plugin->component().setState(&in),
                          kResultOk);
                EXPECT_EQ(in.position(), 20u + c.read);
                EXPECT_EQ(parameters(*plugin), (std::vector<double>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
                EXPECT_EQ(plugin->parameter(kBypassId), c.bypass ? 1.0 : 0.0);
                EXPECT_EQ(plugin->parameter(kProgramId), c.program / 7.0);
                vst3host::MemoryStream out(Bytes{}, perCall);
                ASSERT_EQ(plugin->component().getState(&out), kResultOk);
                EXPECT_EQ(out.bytes(), joined({chunk, record("MVbp", c.bypass), record("MVpg", c.program)}));
            }
        }
    }
}

TEST(Vst3State, AStreamThatCannotHoldTheStateChangesNothing)
{
    auto plugin = newVst3Instance();
    // 0.3 differs from the 1 that the short streams hold for this parameter, so even a partial
    // restore would show.
    plugin->controller().setParamNormalized(0, 0.3);
    const std::vector<double> before = parameters(*plugin);
    Bytes nineteen = floats({1, 1, 1, 1, 1});
    // Leaves four whole floats and three bytes of the fifth. Code that applied each value as it
    // arrived would already have set the first four parameters before noticing the end.
    nineteen.pop_back();
    vst3host::MemoryStream empty, short19(nineteen), slow19(nineteen, 1);
    BrokenStream failing(BrokenStream::Fault::failing), overclaiming(BrokenStream::Fault::overclaiming);
    const struct {
        const char* name;
        vst3host::HostObject<IBStream>* stream;
        tresult expected;
    } cases[] = {
        {"empty", &empty, kResultFalse},
        {"nineteen bytes", &short19, kResultFalse},
        {"nineteen bytes, one per call", &slow19, kResultFalse},
        {"a failing stream", &failing, kResultFalse},
        {"a stream claiming more than asked", &overclaiming, kResultFalse},
        {"no stream", nullptr, kInvalidArgument},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The stream is not rewound between the two calls, so the controller starts wherever the
        // component stopped. The short streams hold too few bytes from any position, so both calls
        // must refuse.
        EXPECT_EQ(plugin->component().setState(k.stream), k.expected);
        EXPECT_EQ(plugin->controller().setComponentState(k.stream), k.expected);
        EXPECT_EQ(parameters(*plugin), before);
    }
    // The stream's own result is not passed on: the failing one answers kInternalError and the
    // overclaiming one kResultOk, yet both must come out as kResultFalse.
    EXPECT_EQ(plugin->component().getState(&failing), kResultFalse);
    EXPECT_EQ(plugin->component().getState(&overclaiming), kResultFalse);
    EXPECT_EQ(plugin->component().getState(nullptr), kInvalidArgument);
}

// The controller shows what setComponentState restored; its own state is empty both ways, so a
// host that saves and restores it (Ardour does) changes nothing.
TEST(Vst3State, TheControllerShowsTheComponentStateAndHasNoneOfItsOwn)
{
    auto plugin = newVst3Instance();
    vst3host::MemoryStream component(floats({0.9f, 0.8f, 0.7f, 0.6f, 0.5f}));
    // Only the controller is given the state here, as the component's setState is not called.
    ASSERT_EQ(plugin->controller().setComponentState(&component), kResultOk);
    EXPECT_EQ(parameters(*plugin), (std::vector<double>{0.9f, 0.8f, 0.7f, 0.6f, 0.5f}));

    vst3host::MemoryStream own;
    EXPECT_EQ(plugin->controller().getState(&own), kResultOk);
    EXPECT_TRUE(own.bytes().empty());
    // Six floats, 24 bytes, are enough for a whole component state. If the controller took them
    // for one, all five parameters would drop to 0.
    vst3host::MemoryStream junk(floats({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(plugin->controller().setState(&junk), kResultOk);
    // The junk is accepted without being read at all.
    EXPECT_EQ(junk.position(), 0u);
    EXPECT_EQ(parameters(*plugin), (std::vector<double>{0.9f, 0.8f, 0.7f, 0.6f, 0.5f}));
    EXPECT_EQ(plugin->controller().setState(nullptr), kInvalidArgument);
    EXPECT_EQ(plugin->controller().getState(nullptr), kInvalidArgument);
}

// A session saved while bypassed reopens bypassed, however the host switched it: the host sets
// the bypass in a process call, saves, switches it off, and loads the saved state into the
// component and the controller; or a fresh instance is given the saved state.
TEST(Vst3State, ASessionSavedWhileBypassedReopensBypassed)
{
    auto plugin = startedVst3Instance();
    const Stereo<float> in = noise<float>(256, 3);
    runVst3(*plugin, in, {256}, {{10, kBypassId, 1.0}});
    ASSERT_EQ(plugin->parameter(kBypassId), 1.0);
    const Bytes saved = plugin->state();
    runVst3(*plugin, in, {256}, {{0, kBypassId, 0.0}});
    ASSERT_EQ(plugin->parameter(kBypassId), 0.0);
    ASSERT_EQ(plugin->setState(saved), kResultOk);
    EXPECT_EQ(plugin->parameter(kBypassId), 1.0);

    // Reopened: once the fade is done the output is the input.
    reseedRuntime(5);
    auto reopened = startedVst3Instance();
    ASSERT_EQ(reopened->setState(saved), kResultOk);
    EXPECT_EQ(reopened->parameter(kBypassId), 1.0);
    const Stereo<float> later = noise<float>(4096, 4);
    const Stereo<float> out = runVst3(*reopened, later, {512});
    EXPECT_EQ(slice(out, 512, 4096), slice(later, 512, 4096));
}

}  // namespace mistvale::tests
