/*
 * Answers the opcodes for automation, identity, abilities and tail size, and passes unhandled ones
 * below effProcessEvents to AudioEffect. Methods that fill in text report 1 on success, and 0 if
 * they fail or the host gave no buffer.
 */
#include "formats/vst2/audio_effect_x.h"

namespace mistvale::formats::vst2 {

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
    case effGetPlugCategory: return getPlugCategory();
    case effGetEffectName: return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString: return text && getVendorString(text) ? 1 : 0;
    case effGetProductString: return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion: return getVendorVersion();
    case effCanDo: return text ? canDo(text) : -1;
    case effGetTailSize: return getTailSize();
    case effGetVstVersion: return kVstVersion;
    default:
        if (opcode < effProcessEvents) return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
        return 0;
    }
}

void AudioEffectX::resume()
{
    // Only an answer of exactly 1 counts as a yes, so an effect without MIDI input sends the host
    // nothing.
    if (canDo("receiveVstMidiEvent") == 1) callHost(audioMasterWantMidi, 0, 1);
}

}  // namespace mistvale::formats::vst2
