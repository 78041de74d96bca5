// The component state: the 20 bytes of the VST 2.4 chunk, so that presets move between the
// formats; read exactly, through streams that move any number of bytes per call; a short stream
// refused with nothing changed. The controller's own state is empty.
#include "tests/vst3/vst3_plugin_under_test.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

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

TEST(Vst3State, TheDefaultsAreTheVst2Chunk)
{
    auto plugin = newVst3Instance();
    // Five little-endian floats: 0.5, 1, 1, 0 and 1. They are spelled out as bytes so that the
    // layout itself is pinned, not just the values.
    const Bytes expected = {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00,
                            0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(plugin->state(), expected);
    // The VST 2 plugin is held to the same literal, so defaults changed in one format alone fail
    // here.
    auto vst2 = newInstance();
    EXPECT_EQ(vst2->chunk(), expected);
}

TEST(Vst3State, PresetsMoveBetweenTheFormatsBothWays)
{
    const ParameterValues p{0.8f, 0.25f, 0.6f, 0.3f, 0.9f};
    auto vst2 = newInstance();
    setAll(*vst2, p);
    auto plugin = newVst3Instance();
    ASSERT_EQ(plugin->setState(vst2->chunk()), kResultOk);
    // The expected doubles are widened from the floats of p, because 0.8f widened is not equal to
    // the double 0.8.
    EXPECT_EQ(parameters(*plugin), std::vector<double>(p.begin(), p.end()));
    EXPECT_EQ(plugin->state(), vst2->chunk());

    auto other = newVst3Instance();
    // Multiples of 0.125, from 0.125 to 0.625, are exact in a float as well as a double, so the
    // trip through the 20 bytes may be compared for equality.
    for (ParamID id = 0; id < 5; ++id) other->controller().setParamNormalized(id, 0.125 * (id + 1));
    auto back = newInstance();
    back->setChunk(other->state());
    for (VstInt32 i = 0; i < 5; ++i) EXPECT_EQ(back->getParameter(i), 0.125f * static_cast<float>(i + 1));
}

TEST(Vst3State, RestoredValuesAreClampedAsTheVst2ChunkIs)
{
    auto plugin = newVst3Instance();
    // One value below the range, one above it and three within or on its ends: -0.5 must come back
    // as 0 and 2.0 as 1, while the others pass unchanged.
    vst3host::MemoryStream stream(floats({-0.5f, 2.0f, 0.25f, 1.0f, 0.0f}));
    ASSERT_EQ(plugin->component().setState(&stream), kResultOk);
    EXPECT_EQ(parameters(*plugin), (std::vector<double>{0.0, 1.0, 0.25, 1.0, 0.0}));

    // A value set out of range is saved as set, and comes back clamped.
    plugin->controller().setParamNormalized(2, 1.5);
    const Bytes saved = plugin->state();
    EXPECT_EQ(saved, floats({0.0f, 1.0f, 1.5f, 1.0f, 0.0f}));
    ASSERT_EQ(plugin->setState(saved), kResultOk);
    EXPECT_EQ(plugin->parameter(2), 1.0);
}

// Streams may move fewer bytes than asked and may hold more after ours.
TEST(Vst3State, ReadsExactlyTwentyBytesThroughAnyStream)
{
    const Bytes chunk = floats({0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
    // None of 3, 7 and 19 divides 20, so the last read has to be cut short: for a reader that asks
    // for all that remains, 7 bytes per call gives 7, 7 and then 6.
    for (int32 perCall : {0, 1, 3, 7, 19}) {
        SCOPED_TRACE(perCall);
        auto plugin = newVst3Instance();
        Bytes longer = chunk;
        // These seven bytes stand for whatever a host stores behind the state. Reading any of them
        // would move the position checked below past 20.
        longer.insert(longer.end(), {1, 2, 3, 4, 5, 6, 7});
        vst3host::MemoryStream in(longer, perCall);
        ASSERT_EQ(plugin->component().setState(&in), kResultOk);
        EXPECT_EQ(in.position(), 20u);
        vst3host::MemoryStream out(Bytes{}, perCall);
        // The same limit applies to writing, so getState has to carry on after a short write until
        // the whole chunk is out.
        ASSERT_EQ(plugin->component().getState(&out), kResultOk);
        EXPECT_EQ(out.bytes(), chunk);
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

// Hosts restore the bypass as a parameter; it is not part of the 20 bytes.
TEST(Vst3State, TheBypassIsNotPartOfTheState)
{
    auto plugin = newVst3Instance();
    const Bytes off = plugin->state();
    plugin->controller().setParamNormalized(kBypassId, 1.0);
    EXPECT_EQ(plugin->state(), off);
    // Restoring a state saved before the bypass was set must leave it at 1.0; a restore that reset
    // everything outside the 20 bytes would fail here.
    ASSERT_EQ(plugin->setState(off), kResultOk);
    EXPECT_EQ(plugin->parameter(kBypassId), 1.0);
}
