// One instance as a host inspects it: its faces and their one reference count, its buses and
// arrangements, what it asks of the host, and the lifecycle calls in any order.
#include "tests/vst3/vst3_plugin_under_test.h"

#include <gtest/gtest.h>
#include <string>

namespace mistvale::tests {

namespace {

// Narrows UTF-16 to char one unit at a time up to the terminating zero, so the text must be
// terminated, and only characters in the ASCII range come through unchanged.
std::string ascii(const char16_t* text)
{
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

// A successful query adds a reference, which the caller has to give back with release(); a refused
// one yields nullptr and leaves nothing to release.
void* face(FUnknown& object, const Tuid& id)
{
    void* result = nullptr;
    return object.queryInterface(id.bytes, &result) == kResultOk ? result : nullptr;
}

}  // namespace

// Queries every face from every other and follows the count through the values that addRef() and
// release() return. A face with a count of its own, or a query that forgets to add a reference,
// would break the arithmetic.
TEST(Vst3Component, AllFacesShareOneObjectAndOneCount)
{
    auto plugin = newVst3Instance();
    IComponent& component = plugin->component();
    FUnknown* faces[] = {&component, &plugin->processor(), &plugin->controller()};
    const struct {
        // The ids are bound by reference, which works because the iids are static members that
        // outlive the table.
        const Tuid& id;
        void* expected;
    } answers[] = {
        {FUnknown::iid, &component},
        {IPluginBase::iid, &component},
        {IComponent::iid, &component},
        {IAudioProcessor::iid, &plugin->processor()},
        {IEditController::iid, &plugin->controller()},
        {IUnitInfo::iid, plugin->unitInfo()},
        {IProcessContextRequirements::iid, nullptr},  // a face of its own, the same from everywhere
    };
    ASSERT_NE(plugin->unitInfo(), nullptr);
    void* requirements = face(component, IProcessContextRequirements::iid);
    ASSERT_NE(requirements, nullptr);
    // The host's instance holds one reference per face it queried, the query above one more.
    const uint32 held = component.addRef() - 1;
    // Four references from the host's instance plus the one held through `requirements`. The
    // addRef() that reads the count is itself kept until the end of the test, so the loop below
    // runs at held + 1, which is 6.
    EXPECT_EQ(held, 5u);
    for (FUnknown* from : faces) {
        for (const auto& a : answers) {
            void* got = face(*from, a.id);
            // A null `expected` marks the requirements face, whose address is known only from the
            // query above; it has to be that same pointer whichever face is asked.
            EXPECT_EQ(got, a.expected ? a.expected : requirements);
            // From 6, the query makes 7 and this addRef() 8. The two releases, one through the
            // face asked and one through the face received, bring it back to 7 and then 6, so each
            // round starts from the same count.
            EXPECT_EQ(static_cast<FUnknown*>(got)->addRef(), held + 3);  // any face counts for all
            EXPECT_EQ(from->release(), held + 2);
            EXPECT_EQ(static_cast<FUnknown*>(got)->release(), held + 1);
        }
    }
    // The two references taken by the test itself go back here: 6 to 5 with `requirements`, then 5
    // to 4 with the addRef() that read the count. The four that remain belong to the host's
    // instance.
    EXPECT_EQ(static_cast<FUnknown*>(requirements)->release(), held);
    EXPECT_EQ(component.release(), held - 1);

    for (const Tuid& id : {IConnectionPoint::iid, kIMessageIid, IPluginFactory::iid, IBStream::iid}) {
        // Starts as a valid pointer, so the null check below passes only if the refused query
        // clears the result itself.
        void* missing = &component;
        EXPECT_EQ(component.queryInterface(id.bytes, &missing), kNoInterface);
        EXPECT_EQ(missing, nullptr);
    }
    void* missing = &component;
    EXPECT_EQ(component.queryInterface(nullptr, &missing), kNoInterface);
    EXPECT_EQ(missing, nullptr);
    // With nowhere to write the result the answer is a bad argument, even though the id is one the
    // object supports.
    EXPECT_EQ(component.queryInterface(IComponent::iid.bytes, nullptr), kInvalidArgument);
}

TEST(Vst3Component, OneStereoBusEachWay)
{
    auto plugin = newVst3Instance();
    IComponent& c = plugin->component();
    EXPECT_EQ(c.getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(c.getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c.getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(c.getBusCount(kEvent, kOutput), 0);
    // 2 is neither input nor output, and -1 below is no media type. The call returns a count and
    // has no error code to give, so the answer is 0.
    EXPECT_EQ(c.getBusCount(kAudio, 2), 0);
    EXPECT_EQ(c.getBusCount(-1, kInput), 0);

    const struct {
        BusDirection dir;
        const char* name;
    } buses[] = {{kInput, "Input"}, {kOutput, "Output"}};
    for (const auto& b : buses) {
        BusInfo info{};
        ASSERT_EQ(c.getBusInfo(kAudio, b.dir, 0, &info), kResultOk);
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, b.dir);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(ascii(info.name), b.name);
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, 1u);  // kDefaultActive
        // Switching the bus on and off are both accepted, while an index past the single bus or an
        // event bus is refused below.
        EXPECT_EQ(c.activateBus(kAudio, b.dir, 0, 1), kResultOk);
        EXPECT_EQ(c.activateBus(kAudio, b.dir, 0, 0), kResultOk);
        // Index 1 is one past the only bus and -1 is below the range, so both ends of the index
        // check are covered.
        EXPECT_EQ(c.getBusInfo(kAudio, b.dir, 1, &info), kInvalidArgument);
        EXPECT_EQ(c.getBusInfo(kAudio, b.dir, -1, &info), kInvalidArgument);
        EXPECT_EQ(c.getBusInfo(kEvent, b.dir, 0, &info), kInvalidArgument);
        EXPECT_EQ(c.getBusInfo(kAudio, b.dir, 0, nullptr), kInvalidArgument);
        EXPECT_EQ(c.activateBus(kAudio, b.dir, 1, 1), kInvalidArgument);
        EXPECT_EQ(c.activateBus(kEvent, b.dir, 0, 1), kInvalidArgument);
    }
    BusInfo info{};
    EXPECT_EQ(c.getBusInfo(kAudio, 2, 0, &info), kInvalidArgument);
    RoutingInfo in{}, out{};
    EXPECT_EQ(c.getRoutingInfo(&in, &out), kNotImplemented);
}

// All the cases run on one instance, so a refused arrangement that was partly taken over would
// show in the query after it.
TEST(Vst3Component, TakesStereoArrangementsOnlyAndStaysStereo)
{
    auto plugin = newVst3Instance();
    IAudioProcessor& p = plugin->processor();
    const SpeakerArrangement kSurround = 0x3F;  // 5.1
    const struct {
        const char* name;
        std::vector<SpeakerArrangement> ins, outs;
        tresult expected;
    } cases[] = {
        {"stereo to stereo", {kArrangementStereo}, {kArrangementStereo}, kResultTrue},
        {"mono to mono", {kArrangementMono}, {kArrangementMono}, kResultFalse},
        {"mono to stereo", {kArrangementMono}, {kArrangementStereo}, kResultFalse},
        {"stereo to mono", {kArrangementStereo}, {kArrangementMono}, kResultFalse},
        {"empty", {kArrangementEmpty}, {kArrangementEmpty}, kResultFalse},
        {"5.1", {kSurround}, {kSurround}, kResultFalse},
        {"a side chain", {kArrangementStereo, kArrangementStereo}, {kArrangementStereo}, kResultFalse},
        {"two outputs", {kArrangementStereo}, {kArrangementStereo, kArrangementStereo}, kResultFalse},
        {"no buses", {}, {}, kResultFalse},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The call takes pointers to non-const arrangements, and the table is const, so each case
        // passes copies.
        std::vector<SpeakerArrangement> ins = k.ins, outs = k.outs;
        EXPECT_EQ(p.setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                       static_cast<int32>(outs.size())),
                  k.expected);
        for (BusDirection dir : {kInput, kOutput}) {
            // Zero is not the stereo value, so the comparison below holds only if the call has
            // written its answer.
            SpeakerArrangement arrangement = 0;
            EXPECT_EQ(p.getBusArrangement(dir, 0, &arrangement), kResultOk);
            EXPECT_EQ(arrangement, kArrangementStereo);
        }
    }
    SpeakerArrangement stereo = kArrangementStereo, arrangement = 0;
    // A missing array or a negative count is answered like an unsupported arrangement, with
    // kResultFalse, whereas getBusArrangement() answers bad arguments with kInvalidArgument.
    EXPECT_EQ(p.setBusArrangements(nullptr, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ(p.setBusArrangements(&stereo, 1, nullptr, 1), kResultFalse);
    EXPECT_EQ(p.setBusArrangements(&stereo, -1, &stereo, 1), kResultFalse);
    EXPECT_EQ(p.getBusArrangement(kInput, 1, &arrangement), kInvalidArgument);
    EXPECT_EQ(p.getBusArrangement(2, 0, &arrangement), kInvalidArgument);
    EXPECT_EQ(p.getBusArrangement(kOutput, 0, nullptr), kInvalidArgument);
}

TEST(Vst3Component, NeedsNothingOfTheHostAndAddsNoLatency)
{
    auto plugin = newVst3Instance();
    IAudioProcessor& p = plugin->processor();
    EXPECT_EQ(p.canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(p.canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_EQ(p.canProcessSampleSize(2), kResultFalse);
    EXPECT_EQ(p.canProcessSampleSize(-1), kResultFalse);
    EXPECT_EQ(p.getLatencySamples(), 0u);
    // The cast from void* is valid because the id asked for is that of the type cast to; the two
    // have to change together. The query's reference is released after the one call.
    auto* requirements = static_cast<IProcessContextRequirements*>(face(p, IProcessContextRequirements::iid));
    ASSERT_NE(requirements, nullptr);
    EXPECT_EQ(requirements->getProcessContextRequirements(), 0u);
    requirements->release();
    EXPECT_EQ(plugin->controller().createView("editor"), nullptr);
    EXPECT_EQ(plugin->controller().createView(nullptr), nullptr);
    char classId[16] = {};
    // Component and controller are faces of one object, so there is no separate controller class
    // to name.
    EXPECT_EQ(plugin->component().getControllerClassId(classId), kNotImplemented);
    EXPECT_EQ(plugin->component().setIoMode(kSimple), kResultOk);
    EXPECT_EQ(plugin->component().setIoMode(kOfflineProcessing), kResultOk);
    EXPECT_EQ(plugin->component().setIoMode(7), kInvalidArgument);
    // Taking the handler away is accepted too; the host's own is then put back.
    EXPECT_EQ(plugin->controller().setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(plugin->controller().setComponentHandler(&plugin->handler()), kResultOk);
    // The handler has recorded no restart request from any of the calls above.
    EXPECT_EQ(plugin->handler().restartFlags, 0);
}

// Hosts differ in what they call twice: Ardour terminates the one object as component and as
// controller. Each call answers, and the instance still works afterwards.
TEST(Vst3Component, LifecycleCallsInAnyOrderAnswerAndLeaveItWorking)
{
    auto plugin = newVst3Instance();
    IComponent& c = plugin->component();
    IAudioProcessor& p = plugin->processor();
    // A null host context is accepted. The second initialize() and both terminate() calls reach
    // the same object through different faces, and the last initialize() makes it usable for the
    // rest of the test.
    EXPECT_EQ(c.initialize(nullptr), kResultOk);
    EXPECT_EQ(plugin->controller().initialize(&plugin->handler()), kResultOk);
    EXPECT_EQ(c.terminate(), kResultOk);
    EXPECT_EQ(plugin->controller().terminate(), kResultOk);
    EXPECT_EQ(c.initialize(&plugin->handler()), kResultOk);

    EXPECT_EQ(p.setProcessing(1), kResultOk);  // before any set-up
    EXPECT_EQ(p.setProcessing(0), kResultOk);
    EXPECT_EQ(c.setActive(0), kResultOk);  // never active
    EXPECT_EQ(c.setActive(1), kResultOk);
    EXPECT_EQ(c.setActive(1), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    EXPECT_EQ(p.setupProcessing(&setup), kResultFalse);  // only while inactive
    EXPECT_EQ(c.setActive(0), kResultOk);
    EXPECT_EQ(c.setActive(0), kResultOk);
    // The very set-up refused while active is accepted once inactive, and accepted again when
    // repeated.
    EXPECT_EQ(p.setupProcessing(&setup), kResultOk);
    EXPECT_EQ(p.setupProcessing(&setup), kResultOk);
    EXPECT_EQ(plugin->start(), kResultOk);

    const Stereo<float> in = noise<float>(1024, 4);
    const Stereo<float> out = runVst3(*plugin, in);
    // One nonzero sample in the left channel is enough: this shows that the instance still
    // produces output after all those calls, not what the output should be.
    bool sounds = false;
    for (float v : out.left) sounds = sounds || v != 0.0f;
    EXPECT_TRUE(sounds);
}

}  // namespace mistvale::tests
