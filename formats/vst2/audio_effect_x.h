// The VST 2.x additions: identity, category and capability questions, and the 2.4 defaults that
// hosts rely on (every parameter automatable, version 2400, no tail information).
#pragma once

#include "formats/vst2/audio_effect.h"

namespace mistvale::formats::vst2 {

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
        : AudioEffect(audioMaster, numPrograms, numParams)
    {
    }

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // On resume the effect is asked whether it wants MIDI; only a yes is passed on to the host.
    void resume() override;

    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstInt32 canDo(const char* /*text*/) { return 0; }
    virtual VstPlugCategory getPlugCategory() { return kPlugCategUnknown; }
    virtual bool canParameterBeAutomated(VstInt32 index) { return index >= 0 && index < numParams; }
    virtual VstInt32 getTailSize() { return 0; }
};

}  // namespace mistvale::formats::vst2
