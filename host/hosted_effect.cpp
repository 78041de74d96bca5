/*
 * Wraps a VST 2.4 effect record in typed calls, nearly all of which go through its single
 * dispatcher. Creation calls the library's entry point, checks the record, links it back to the
 * HostedEffect through the `user` field and sends effOpen; the destructor suspends and closes. The
 * standard callback uses that link to answer with the instance's current rate and block size. The
 * library must stay loaded for as long as the instance lives.
 */
#include "host/hosted_effect.h"

#include <cstdio>
#include <cstring>

namespace mistvale::host {

VstIntPtr VSTCALLBACK standardHostCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // During the entry call the link is not set yet, so a null effect or null `user` gets 0 for
    // rate and block size; the version needs no instance.
    const auto* host = effect ? static_cast<const HostedEffect*>(effect->user) : nullptr;
    switch (opcode) {
    case audioMasterVersion: return kVstVersion;
    case audioMasterGetSampleRate: return host ? static_cast<VstIntPtr>(host->sampleRate()) : 0;
    case audioMasterGetBlockSize: return host ? host->blockSize() : 0;
    default: return 0;
    }
}

std::unique_ptr<HostedEffect> HostedEffect::create(const PluginLibrary& library, const char* entryName,
                                                   audioMasterCallback callback, std::string* error)
{
    const PluginEntryProc entry = library.entryPoint(entryName);
    if (!entry) {
        if (error) *error = std::string(entryName) + " is not exported";
        return nullptr;
    }
    AEffect* effect = entry(callback);
    if (!effect) {
        if (error) *error = std::string(entryName) + " returned no effect";
        return nullptr;
    }
    if (effect->magic != kEffectMagic) {
        if (error) {
            // "0x" and eight hex digits take 11 bytes with the terminator, which fits in 16.
            char found[16];
            std::snprintf(found, sizeof found, "0x%08X", static_cast<unsigned>(effect->magic));
            *error = std::string("the effect record has the wrong magic number ") + found + " (not 'VstP')";
        }
        return nullptr;
    }
    std::unique_ptr<HostedEffect> hosted(new HostedEffect(effect));
    // Set before effOpen, so a plug-in that asks while opening already gets the defaults, 44100
    // and 512.
    effect->user = hosted.get();
    hosted->dispatch(effOpen);
    return hosted;
}

std::unique_ptr<HostedEffect> HostedEffect::open(const PluginLibrary& library, std::string& error,
                                                 audioMasterCallback callback)
{
    const char* entryName = library.entryName();
    if (!entryName) {
        error = "no VST 2.4 entry point (neither VSTPluginMain nor main is exported)";
        return nullptr;
    }
    return create(library, entryName, callback, &error);
}

HostedEffect::~HostedEffect()
{
    suspend();
    dispatch(effClose);
}

VstIntPtr HostedEffect::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void HostedEffect::setSampleRate(float newRate)
{
    // Stored before the dispatch, so a plug-in that queries the host from inside the request sees
    // the new rate. setBlockSize keeps the same order.
    rate = newRate;
    dispatch(effSetSampleRate, 0, 0, nullptr, newRate);
}

void HostedEffect::setBlockSize(VstInt32 size)
{
    block = size;
    dispatch(effSetBlockSize, 0, size);
}

std::string HostedEffect::text(VstInt32 opcode, VstInt32 index)
{
    char buffer[256] = {};
    dispatch(opcode, index, 0, buffer);
    // The search stops at 255, so a plug-in that fills all 256 bytes without a terminator yields
    // 255 characters.
    return std::string(buffer, strnlen(buffer, sizeof buffer - 1));
}

void HostedEffect::setProgramName(const std::string& name)
{
    // The dispatcher takes a non-const pointer, so the plug-in gets a terminated, writable copy.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    dispatch(effSetProgramName, 0, 0, buffer.data());
}

std::vector<unsigned char> HostedEffect::chunk(bool isPreset)
{
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
    // The plug-in points `data` at its own memory, so the bytes are copied out before any further
    // call can change them; a null pointer or a size of 0 or less gives an empty result.
    if (!data || size <= 0) return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

VstIntPtr HostedEffect::setChunk(const std::vector<unsigned char>& bytes, bool isPreset)
{
    std::vector<unsigned char> copy(bytes);  // the plug-in may keep nothing of the host's memory
    return dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<VstIntPtr>(copy.size()), copy.data());
}

VstIntPtr HostedEffect::canDo(const std::string& capability)
{
    std::vector<char> buffer(capability.begin(), capability.end());
    buffer.push_back('\0');
    return dispatch(effCanDo, 0, 0, buffer.data());
}

}  // namespace mistvale::host
