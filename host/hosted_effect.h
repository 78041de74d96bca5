// One plug-in instance as a host drives it: the dispatcher requests and both processing calls
// as typed functions. The host answers the plug-in's version, sample-rate and block-size
// questions; everything else it answers with 0.
#pragma once

#include "host/plugin_library.h"

#include <memory>
#include <string>
#include <vector>

namespace mistvale::host {

using namespace formats::vst2;

// The host callback: 2400 for audioMasterVersion, this host's rate and block size when asked.
VstIntPtr VSTCALLBACK standardHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                           float opt);

class HostedEffect {
public:
    // Calls the entry point, checks the magic number and opens the instance. Null if the entry
    // point is missing, the plug-in declines or its record is not a VST 2.4 effect, with the
    // reason in `*error` when given.
    static std::unique_ptr<HostedEffect> create(const PluginLibrary& library, const char* entryName = "VSTPluginMain",
                                                audioMasterCallback callback = standardHostCallback,
                                                std::string* error = nullptr);
    // The same through the library's entry name (PluginLibrary::entryName); null with the reason
    // in `error` when there is no entry point, it returns no record, or the record has the wrong
    // magic number.
    static std::unique_ptr<HostedEffect> open(const PluginLibrary& library, std::string& error,
                                              audioMasterCallback callback = standardHostCallback);
    // Suspends and closes the instance.
    ~HostedEffect();

    HostedEffect(const HostedEffect&) = delete;
    HostedEffect& operator=(const HostedEffect&) = delete;

    AEffect& record() { return *effect; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

    void setSampleRate(float rate);
    void setBlockSize(VstInt32 size);
    void resume() { dispatch(effMainsChanged, 0, 1); }
    void suspend() { dispatch(effMainsChanged, 0, 0); }

    void setParameter(VstInt32 index, float value) { effect->setParameter(effect, index, value); }
    float getParameter(VstInt32 index) { return effect->getParameter(effect, index); }
    std::string parameterName(VstInt32 index) { return text(effGetParamName, index); }
    std::string parameterLabel(VstInt32 index) { return text(effGetParamLabel, index); }
    std::string parameterDisplay(VstInt32 index) { return text(effGetParamDisplay, index); }

    std::string programName() { return text(effGetProgramName, 0); }
    void setProgramName(const std::string& name);
    std::vector<unsigned char> chunk(bool isPreset = false);
    VstIntPtr setChunk(const std::vector<unsigned char>& bytes, bool isPreset = false);

    std::string effectName() { return text(effGetEffectName, 0); }
    std::string vendorString() { return text(effGetVendorString, 0); }
    std::string productString() { return text(effGetProductString, 0); }
    VstIntPtr vendorVersion() { return dispatch(effGetVendorVersion); }
    VstIntPtr category() { return dispatch(effGetPlugCategory); }
    VstIntPtr canDo(const std::string& capability);

    void processReplacing(float** inputs, float** outputs, VstInt32 frames)
    {
        effect->processReplacing(effect, inputs, outputs, frames);
    }
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames)
    {
        effect->processDoubleReplacing(effect, inputs, outputs, frames);
    }

    float sampleRate() const { return rate; }
    VstInt32 blockSize() const { return block; }

private:
    explicit HostedEffect(AEffect* effect) : effect(effect) {}
    std::string text(VstInt32 opcode, VstInt32 index);

    AEffect* effect;
    float rate = 44100.0f;
    VstInt32 block = 512;
};

}  // namespace mistvale::host
