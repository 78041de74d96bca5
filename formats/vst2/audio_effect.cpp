/*
 * Connects the C function pointers a host calls to the virtual methods of a C++ effect. The
 * constructor fills the AEffect record with static entry points and stores the object's address in
 * it; each entry point that has work to do recovers the object from the record and forwards the
 * call. Opcodes go through the virtual dispatcher, so a derived class sees them first, while audio
 * and parameter calls go straight to their methods. The object lives until effClose, which deletes
 * it and the record inside it.
 */
#include "formats/vst2/audio_effect.h"

#include <cstring>
#include <limits>

namespace mistvale::formats::vst2 {

namespace {

// The cast from void* is valid only because the constructor stored exactly an AudioEffect pointer;
// a derived class must not replace object with a pointer of its own type.
AudioEffect* effectOf(AEffect* e)
{
    return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}

// The host's entry points. No C++ exception may cross into the host, and effClose ends the
// instance once the dispatcher has answered.
VstIntPtr VSTCALLBACK dispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    AudioEffect* effect = effectOf(e);
    if (!effect) return 0;
    VstIntPtr result = 0;
    try {
        result = effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        result = 0;
    }
    // This runs even if close() threw. The record is a member of the effect, so after the delete e
    // dangles too, and only the local result may be used.
    if (opcode == effClose) {
        delete effect;
        result = 1;
    }
    return result;
}

void VSTCALLBACK accumulateProcess(AEffect*, float**, float**, VstInt32) {}

// This and the entry points below expect a live record, so they may not be called after effClose.
// They have no catch block, so the methods they reach must let no exception out.
void VSTCALLBACK processReplacingEffect(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames)
{
    effectOf(e)->processReplacing(inputs, outputs, sampleFrames);
}

void VSTCALLBACK processDoubleReplacingEffect(AEffect* e, double** inputs, double** outputs, VstInt32 sampleFrames)
{
    effectOf(e)->processDoubleReplacing(inputs, outputs, sampleFrames);
}

void VSTCALLBACK setParameterEffect(AEffect* e, VstInt32 index, float value)
{
    effectOf(e)->setParameter(index, value);
}

float VSTCALLBACK getParameterEffect(AEffect* e, VstInt32 index)
{
    return effectOf(e)->getParameter(index);
}

// Used for sizes, where a negative value counts as 0. With a 64-bit VstIntPtr, 3000000000 becomes
// 2147483647 instead of wrapping to a negative number.
VstInt32 clampToInt32(VstIntPtr value)
{
    if (value < 0) return 0;
    if (static_cast<std::uintmax_t>(value) > static_cast<std::uintmax_t>(std::numeric_limits<VstInt32>::max()))
        return std::numeric_limits<VstInt32>::max();
    return static_cast<VstInt32>(value);
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams)
{
    // Must come before the assignments below: it gives the reserved fields, flags and unique ID a
    // defined zero.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = accumulateProcess;
    cEffect.setParameter = setParameterEffect;
    cEffect.getParameter = getParameterEffect;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    // One input and two outputs are only the starting values; a derived class changes them with
    // setNumInputs and setNumOutputs.
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEffect;
    cEffect.processDoubleReplacing = processDoubleReplacingEffect;
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    // With flags at 0x10, setting 0x20 gives 0x30, and clearing it gives 0x10 again.
    cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen: open(); return 0;
    case effClose: close(); return 0;
    case effSetProgram:
        // The range is checked at full width, before the narrowing cast, so a large value can't
        // wrap round to a valid program number.
        if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName:
        if (text) setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text) getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text) getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text) getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text) getParameterName(index, text);
        return 0;
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(clampToInt32(value)); return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    // A non-zero index asks for a single preset. ptr receives the chunk's address, and the byte
    // count is returned.
    case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk: return ptr ? setChunk(ptr, clampToInt32(value), index != 0) : 0;
    default: return 0;
    }
}

}  // namespace mistvale::formats::vst2
