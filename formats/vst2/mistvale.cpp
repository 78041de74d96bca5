#include "formats/vst2/mistvale.h"

#include "formats/vst2/bounded_text.h"
#include "product/identity.h"

namespace mistvale::formats::vst2 {

// The members in their order: the capability set empty, then the core (the parameter defaults,
// then the engine, whose initialisation draws the noise seeds), then the rest of the record.
Mistvale::Mistvale(audioMasterCallback audioMaster, dsp::EnginePath path)
    : AudioEffectX(audioMaster, 0, kParameterCount), instance(path)
{
    for (const char* capability : kCapabilities) canDoSet.insert(capability);
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueId);
    canProcessReplacing(true);
    canDoubleReplacing(true);
    programsAreChunks(true);
    copyBoundedText(programName, kDefaultProgramName, kVstMaxProgNameLen);
}

// Processing: each parameter read once, then one block of the engine at the rate the platform
// keeps, the block never split and the engine never reset.

void Mistvale::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    instance.process<float>(inputs, outputs, sampleFrames, getSampleRate());
}

void Mistvale::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    instance.process<double>(inputs, outputs, sampleFrames, getSampleRate());
}

// Parameters. An index outside the table reads 0 and writes and is told nothing.

// Stored as given: no clamping, no smoothing. The engine reads it at the start of its next block.
void Mistvale::setParameter(VstInt32 index, float value)
{
    instance.setParameter(index, value);
}

float Mistvale::getParameter(VstInt32 index)
{
    return instance.parameter(index);
}

void Mistvale::getParameterName(VstInt32 index, char* text)
{
    if (inTable(index)) copyBoundedText(text, kParameters[index].name, kVstMaxParamStrLen);
}

void Mistvale::getParameterLabel(VstInt32 index, char* label)
{
    if (inTable(index)) copyBoundedText(label, "", kVstMaxParamStrLen);
}

void Mistvale::getParameterDisplay(VstInt32 index, char* text)
{
    if (inTable(index)) float2string(instance.parameter(index), text, kVstMaxParamStrLen);
}

// The state chunk, for programs and banks alike. The program name is not part of it.

VstInt32 Mistvale::getChunk(void** data, bool /*isPreset*/)
{
    chunk = instance.chunk();
    *data = chunk.data();
    return static_cast<VstInt32>(chunk.size());
}

// A chunk shorter than the state is refused and changes nothing; bytes after it are ignored.
VstInt32 Mistvale::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/)
{
    if (byteSize > 0)
        instance.restoreChunk(static_cast<const unsigned char*>(data), static_cast<std::size_t>(byteSize));
    return 0;
}

void Mistvale::getProgramName(char* name)
{
    copyBoundedText(name, programName, kVstMaxProgNameLen);
}

void Mistvale::setProgramName(const char* name)
{
    copyBoundedText(programName, name, kVstMaxProgNameLen);
}

// Identity and capabilities: fixed answers.

bool Mistvale::getEffectName(char* name)
{
    copyBoundedText(name, kEffectName, kVstMaxEffectNameLen);
    return true;
}

bool Mistvale::getVendorString(char* text)
{
    copyBoundedText(text, kVendorName, kVstMaxVendorStrLen);
    return true;
}

bool Mistvale::getProductString(char* text)
{
    copyBoundedText(text, kProductName, kVstMaxProductStrLen);
    return true;
}

VstInt32 Mistvale::getVendorVersion()
{
    return kVendorVersion;
}

VstPlugCategory Mistvale::getPlugCategory()
{
    return kPlugCategEffect;
}

// Whole-string, case-sensitive match; never 0 ("don't know").
VstInt32 Mistvale::canDo(const char* text)
{
    return canDoSet.find(std::string_view(text)) != canDoSet.end() ? 1 : -1;
}

}  // namespace mistvale::formats::vst2
