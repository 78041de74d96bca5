// What a host sees of the module before any instance: its exports, the factory and its one class,
// and the binary facts it relies on (IDs in the platform's byte order, the result codes).
#include "tests/vst3/vst3_plugin_under_test.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace mistvale::tests {

using namespace dsp;
using namespace formats::vst2;
using namespace formats::vst3;
using namespace host;

namespace {

// Writes 16 bytes as 32 digits, high half first: 0xE8 gives 14 and 8, so "E8". Without the cast to
// unsigned char, a byte from 0x80 up would be negative where char is signed and would index
// outside digits.
std::string hexOf(const char* id)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        const auto byte = static_cast<unsigned char>(id[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Keeps the low byte of each UTF-16 unit, so it is right only for ASCII text, and it needs a
// terminating zero to stop.
std::string ascii(const char16_t* text)
{
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

// The answer carries a reference that the caller gives back with release(). ASSERT_EQ cannot be
// used in a function that returns a value, so a failure is only recorded here and the caller must
// check for null.
IPluginFactory3* factory3()
{
    void* face = nullptr;
    EXPECT_EQ(mistvaleVst3().factory().queryInterface(IPluginFactory3::iid.bytes, &face), kResultOk);
    return static_cast<IPluginFactory3*>(face);
}

}  // namespace

// Hosts undo the Windows swap when they print an ID, so both rows name the same class.
TEST(Vst3Abi, IdsInThePlatformsByteOrder)
{
    PClassInfo info{};
    ASSERT_EQ(mistvaleVst3().factory().getClassInfo(0, &info), kResultOk);
#if defined(_WIN32)
    // On Windows the first four bytes and the next two pairs are each reversed, E831FF31 F2D5 4301
    // becoming 31FF31E8 D5F2 0143; the last eight bytes stay as they are.
    EXPECT_EQ(hexOf(IComponent::iid.bytes), "31FF31E8D5F20143928EBBEE25697802");
    EXPECT_EQ(hexOf(info.cid), "D063EA1B09BC1372744691ED69A3C2EE");
#else
    EXPECT_EQ(hexOf(IComponent::iid.bytes), "E831FF31F2D54301928EBBEE25697802");
    EXPECT_EQ(hexOf(info.cid), "1BEA63D0BC097213744691ED69A3C2EE");
#endif
    // Holds on both platforms because makeTuid lays out its four words in the platform's own
    // order.
    EXPECT_EQ(std::memcmp(info.cid, makeTuid(0x1BEA63D0, 0xBC097213, 0x744691ED, 0x69A3C2EE).bytes, 16), 0);
}

TEST(Vst3Abi, ResultCodes)
{
    EXPECT_EQ(kResultOk, 0);
    EXPECT_EQ(kResultTrue, 0);
    EXPECT_EQ(kResultFalse, 1);
#if defined(_WIN32)
    // Windows uses COM's HRESULT values, which have the top bit set. Elsewhere only the first
    // code, -1, is negative, so code that takes a result below zero for failure would miss the
    // other five.
    const std::uint32_t failures[] = {0x80004002u, 0x80070057u, 0x80004001u, 0x80004005u, 0x8000FFFFu, 0x8007000Eu};
#else
    const std::uint32_t failures[] = {0xFFFFFFFFu, 2, 3, 4, 5, 6};
#endif
    const tresult ours[] = {kNoInterface,   kInvalidArgument, kNotImplemented,
                            kInternalError, kNotInitialized,  kOutOfMemory};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<std::uint32_t>(ours[i]), failures[i]) << i;
}

TEST(Vst3Module, ExportsTheEntryPointsOfItsPlatform)
{
    const PluginLibrary& library = mistvaleVst3().library();
    EXPECT_NE(library.symbol("GetPluginFactory"), nullptr);
#if defined(_WIN32)
    EXPECT_EQ(library.symbol("ModuleEntry"), nullptr);
    // This is the decorated name a 32-bit stdcall export can get; hosts look up the plain one.
    EXPECT_EQ(library.symbol("GetPluginFactory@0"), nullptr);
#else
    EXPECT_NE(library.symbol("ModuleEntry"), nullptr);
    EXPECT_NE(library.symbol("ModuleExit"), nullptr);
#endif
    // A VST 2.4 host finds a plug-in by this name, so the VST3 module must not answer to it.
    EXPECT_EQ(library.symbol("VSTPluginMain"), nullptr);
}

TEST(Vst3Factory, DescribesTheVendor)
{
    // Filled with 0x7f so that a field the factory leaves unwritten shows; zeroed memory would
    // pass for the empty url and email.
    PFactoryInfo info;
    std::memset(&info, 0x7f, sizeof info);
    ASSERT_EQ(mistvaleVst3().factory().getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "quillforge");
    EXPECT_STREQ(info.url, "");
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ(mistvaleVst3().factory().getFactoryInfo(nullptr), kInvalidArgument);
}

TEST(Vst3Factory, OneClassInAllThreeForms)
{
    IPluginFactory3* factory = factory3();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->countClasses(), 1);

    PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "Mistvale");

    PClassInfo2 info2{};
    ASSERT_EQ(factory->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(std::memcmp(info2.cid, info.cid, 16), 0);
    EXPECT_EQ(info2.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(info2.category, "Audio Module Class");
    EXPECT_STREQ(info2.name, "Mistvale");
    EXPECT_EQ(info2.classFlags, 0u);
    EXPECT_STREQ(info2.subCategories, "Fx|Reverb");
    EXPECT_STREQ(info2.vendor, "quillforge");
    EXPECT_STREQ(info2.version, "1.0.0");
    EXPECT_STREQ(info2.sdkVersion, "VST 3.7.14");

    PClassInfoW infoW{};
    ASSERT_EQ(factory->getClassInfoUnicode(0, &infoW), kResultOk);
    EXPECT_EQ(std::memcmp(infoW.cid, info.cid, 16), 0);
    EXPECT_EQ(infoW.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(infoW.category, "Audio Module Class");
    EXPECT_EQ(ascii(infoW.name), "Mistvale");
    EXPECT_EQ(infoW.classFlags, 0u);
    EXPECT_STREQ(infoW.subCategories, "Fx|Reverb");
    EXPECT_EQ(ascii(infoW.vendor), "quillforge");
    EXPECT_EQ(ascii(infoW.version), "1.0.0");
    EXPECT_EQ(ascii(infoW.sdkVersion), "VST 3.7.14");

    // With one class, 0 is the only valid index: -1 and 1 are its neighbours and 0x7FFFFFFF is the
    // largest int32.
    for (int32 index : {-1, 1, 0x7FFFFFFF}) {
        EXPECT_EQ(factory->getClassInfo(index, &info), kInvalidArgument);
        EXPECT_EQ(factory->getClassInfo2(index, &info2), kInvalidArgument);
        EXPECT_EQ(factory->getClassInfoUnicode(index, &infoW), kInvalidArgument);
    }
    EXPECT_EQ(factory->getClassInfo(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo2(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfoUnicode(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->setHostContext(nullptr), kResultOk);
    factory->release();
}

TEST(Vst3Factory, AnswersForItsOwnInterfacesOnly)
{
    IPluginFactory& factory = mistvaleVst3().factory();
    for (const Tuid& id : {FUnknown::iid, IPluginFactory::iid, IPluginFactory2::iid, IPluginFactory3::iid}) {
        void* face = nullptr;
        EXPECT_EQ(factory.queryInterface(id.bytes, &face), kResultOk);
        // The four interfaces form one chain of inheritance, so the same address serves for each
        // of them.
        EXPECT_EQ(face, &factory);
        static_cast<FUnknown*>(face)->release();
    }
    for (const Tuid& id : {IComponent::iid, IEditController::iid, IBStream::iid, kIMessageIid}) {
        // Starts non-null so that the check below proves the refusal clears the pointer; a host
        // that ignores the result then finds null and not a stale address.
        void* face = &factory;
        EXPECT_EQ(factory.queryInterface(id.bytes, &face), kNoInterface);
        EXPECT_EQ(face, nullptr);
    }
    void* face = &factory;
    // A null ID counts as an interface that is not offered, while a null place for the answer is
    // an invalid argument.
    EXPECT_EQ(factory.queryInterface(nullptr, &face), kNoInterface);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(factory.queryInterface(FUnknown::iid.bytes, nullptr), kInvalidArgument);
    // Static: counting does nothing, so a host that releases it more than it asked loses nothing.
    for (int i = 0; i < 3; ++i) factory.release();
    EXPECT_EQ(factory.countClasses(), 1);
}

TEST(Vst3Factory, CreatesAnInstanceThroughAnyOfItsFaces)
{
    IPluginFactory& factory = mistvaleVst3().factory();
    PClassInfo info{};
    ASSERT_EQ(factory.getClassInfo(0, &info), kResultOk);
    for (const Tuid& id : {FUnknown::iid, IPluginBase::iid, IComponent::iid, IAudioProcessor::iid, IEditController::iid,
                           IProcessContextRequirements::iid}) {
        void* face = nullptr;
        ASSERT_EQ(factory.createInstance(info.cid, id.bytes, &face), kResultOk) << hexOf(id.bytes);
        ASSERT_NE(face, nullptr);
        // The cast from void* works for each of the six faces because every VST3 interface begins
        // with FUnknown's methods.
        EXPECT_EQ(static_cast<FUnknown*>(face)->release(), 0u);  // the caller held the only reference
    }
    void* face = &factory;
    EXPECT_EQ(factory.createInstance(info.cid, kIMessageIid.bytes, &face), kNoInterface);
    EXPECT_EQ(face, nullptr);
    face = &factory;
    // An interface ID stands in the place of the class ID: asking for a face the class does have
    // must not be enough when the class itself is unknown.
    EXPECT_EQ(factory.createInstance(IComponent::iid.bytes, IComponent::iid.bytes, &face), kNoInterface);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(factory.createInstance(nullptr, IComponent::iid.bytes, &face), kNoInterface);
    EXPECT_EQ(factory.createInstance(info.cid, nullptr, &face), kNoInterface);
    EXPECT_EQ(factory.createInstance(info.cid, IComponent::iid.bytes, nullptr), kInvalidArgument);
}

}  // namespace mistvale::tests
