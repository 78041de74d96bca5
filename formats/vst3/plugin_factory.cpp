/*
 * Describes the module's one class to a host and makes instances of it. A host gets the factory
 * from mistvaleFactory, may ask it for a newer face by queryInterface, reads the class ID from a
 * class-info answer and hands that ID back to createInstance. The three class-info methods fill
 * their structs from the same constants, so whichever a host reads, the answers agree. The factory
 * holds no data, so its calls need no order among themselves.
 */
#include "formats/vst3/plugin_factory.h"

#include "formats/vst3/class_identity.h"
#include "formats/vst3/mistvale_component.h"
#include "formats/vst3/utf16_text.h"
#include "product/identity.h"

#include <cstddef>
#include <cstring>

namespace mistvale::formats {

namespace vst3 {
namespace {

// A text answer: at most size - 1 characters, then zeros to the end.
void copyText(char* out, std::size_t size, const char* text)
{
    // The test i + 1 < size keeps the last place for a zero: a 4-byte field given "Reverb" ends up
    // as R, e, v and a zero. The second loop clears the rest, so nothing the struct held before
    // stays behind the text.
    std::size_t i = 0;
    for (; i + 1 < size && text[i] != '\0'; ++i) out[i] = text[i];
    for (; i < size; ++i) out[i] = '\0';
}

class MistvaleFactory final : public IPluginFactory3 {
public:
    tresult VST3_CALL queryInterface(const char* interfaceId, void** obj) noexcept override
    {
        if (!obj) return kInvalidArgument;
        // The four ids lie on one chain of single inheritance, so one pointer serves them all. No
        // reference is added, because addRef and release count nothing here.
        if (sameTuid(interfaceId, FUnknown::iid) || sameTuid(interfaceId, IPluginFactory::iid) ||
            sameTuid(interfaceId, IPluginFactory2::iid) || sameTuid(interfaceId, IPluginFactory3::iid)) {
            *obj = static_cast<IPluginFactory3*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // A constant 1 never reads as 0, so a host that looks at the result does not take the factory
    // for gone.
    uint32 VST3_CALL addRef() noexcept override { return 1; }
    uint32 VST3_CALL release() noexcept override { return 1; }

    tresult VST3_CALL getFactoryInfo(PFactoryInfo* info) noexcept override
    {
        if (!info) return kInvalidArgument;
        copyText(info->vendor, sizeof info->vendor, kVendorName);
        copyText(info->url, sizeof info->url, "");
        copyText(info->email, sizeof info->email, "");
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }

    int32 VST3_CALL countClasses() noexcept override { return 1; }

    tresult VST3_CALL getClassInfo(int32 index, PClassInfo* info) noexcept override
    {
        if (index != 0 || !info) return kInvalidArgument;
        // The ID is raw bytes, and a zero among them would end a text copy early, so it is copied
        // whole.
        std::memcpy(info->cid, kMistvaleClassId.bytes, sizeof info->cid);
        info->cardinality = PClassInfo::kManyInstances;
        copyText(info->category, sizeof info->category, kVstAudioEffectClass);
        copyText(info->name, sizeof info->name, kEffectName);
        return kResultOk;
    }

    tresult VST3_CALL getClassInfo2(int32 index, PClassInfo2* info) noexcept override
    {
        if (index != 0 || !info) return kInvalidArgument;
        std::memcpy(info->cid, kMistvaleClassId.bytes, sizeof info->cid);
        info->cardinality = PClassInfo::kManyInstances;
        copyText(info->category, sizeof info->category, kVstAudioEffectClass);
        copyText(info->name, sizeof info->name, kEffectName);
        // No flag is set, so the class does not claim to be distributable: component and
        // controller are one object and cannot run apart.
        info->classFlags = 0;
        copyText(info->subCategories, sizeof info->subCategories, kMistvaleSubCategories);
        copyText(info->vendor, sizeof info->vendor, kVendorName);
        copyText(info->version, sizeof info->version, kProductVersionText);
        copyText(info->sdkVersion, sizeof info->sdkVersion, kSdkVersion);
        return kResultOk;
    }

    tresult VST3_CALL getClassInfoUnicode(int32 index, PClassInfoW* info) noexcept override
    {
        if (index != 0 || !info) return kInvalidArgument;
        std::memcpy(info->cid, kMistvaleClassId.bytes, sizeof info->cid);
        info->cardinality = PClassInfo::kManyInstances;
        copyText(info->category, sizeof info->category, kVstAudioEffectClass);
        // The capacity is in characters, hence std::size. For an array of 64 two-byte characters
        // sizeof would say 128 and the copy would run past the end.
        copyToUtf16(info->name, std::size(info->name), kEffectName);
        info->classFlags = 0;
        copyText(info->subCategories, sizeof info->subCategories, kMistvaleSubCategories);
        copyToUtf16(info->vendor, std::size(info->vendor), kVendorName);
        copyToUtf16(info->version, std::size(info->version), kProductVersionText);
        copyToUtf16(info->sdkVersion, std::size(info->sdkVersion), kSdkVersion);
        return kResultOk;
    }

    // Nothing of the host is needed.
    tresult VST3_CALL setHostContext(FUnknown*) noexcept override { return kResultOk; }

    // The caller gets one reference of the face it asked for; a face the class lacks leaves none.
    tresult VST3_CALL createInstance(FIDString classId, FIDString interfaceId, void** obj) noexcept override
    {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (!sameTuid(classId, kMistvaleClassId)) return kNoInterface;
        MistvaleComponent* component = MistvaleComponent::create();
        if (!component) return kOutOfMemory;
        // create() hands over a count of 1. A face that is found makes it 2, and the release below
        // leaves 1 for the caller; a face that is not found leaves it at 1, and the release ends
        // the object.
        const tresult result = component->queryInterface(interfaceId, obj);
        component->release();
        return result;
    }
};

MistvaleFactory factory;

}  // namespace

IPluginFactory* mistvaleFactory() noexcept
{
    return &factory;
}

}  // namespace vst3

}  // namespace mistvale::formats
