#include "formats/vst2/mistvale.h"

#include "dsp/engine/reverb_block.h"
#include "formats/vst2/bounded_text.h"
#include "product/identity.h"

Mistvale::Mistvale(audioMasterCallback audioMaster, EnginePath path) : AudioEffectX(audioMaster, 0, kParameterCount)
{
    for (const ParameterInfo& p : kParameters) parameters[indexOf(p.id)].store(p.defaultValue);
    engine.initialise(path);
    for (const char* capability : kCapabilities) canDoSet.insert(capability);
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueId);
    canProcessReplacing(true);
    canDoubleReplacing(true);
    programsAreChunks(true);
    copyBoundedText(programName, kDefaultProgramName, kVstMaxProgNameLen);
}

// Processing: each parameter read once, then one block of the engine.

ParameterValues Mistvale::parameterValues() const
{
    ParameterValues values{};
    for (int i = 0; i < kParameterCount; ++i)
        values[static_cast<std::size_t>(i)] = parameters[i].load(std::memory_order_relaxed);
    return values;
}

void Mistvale::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    runReverbBlock<float>(engine, parameterValues(), getSampleRate(), inputs, outputs, sampleFrames);
}

void Mistvale::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    runReverbBlock<double>(engine, parameterValues(), getSampleRate(), inputs, outputs, sampleFrames);
}

// Parameters. An index outside the table reads 0 and writes and is told nothing.

Mistvale::Parameter* Mistvale::parameter(VstInt32 index)
{
    return index >= 0 && index < kParameterCount ? &parameters[index] : nullptr;
}

// Stored as given: no clamping, no smoothing. The engine reads it at the start of its next block.
void Mistvale::setParameter(VstInt32 index, float value)
{
    if (Parameter* p = parameter(index)) p->store(value, std::memory_order_relaxed);
}

float Mistvale::getParameter(VstInt32 index)
{
    const Parameter* p = parameter(index);
    return p ? p->load(std::memory_order_relaxed) : 0.0f;
}

void Mistvale::getParameterName(VstInt32 index, char* text)
{
    if (parameter(index)) copyBoundedText(text, kParameters[index].name, kVstMaxParamStrLen);
}

void Mistvale::getParameterLabel(VstInt32 index, char* label)
{
    if (parameter(index)) copyBoundedText(label, "", kVstMaxParamStrLen);
}

void Mistvale::getParameterDisplay(VstInt32 index, char* text)
{
    if (const Parameter* p = parameter(index))
        float2string(p->load(std::memory_order_relaxed), text, kVstMaxParamStrLen);
}

// The state chunk, for programs and banks alike. The program name is not part of it.

VstInt32 Mistvale::getChunk(void** data, bool /*isPreset*/)
{
    chunk = encodeStateChunk(parameterValues());
    *data = chunk.data();
    return static_cast<VstInt32>(chunk.size());
}

// A chunk shorter than the state is refused and changes nothing; bytes after it are ignored.
VstInt32 Mistvale::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/)
{
    if (!data || byteSize < static_cast<VstInt32>(kStateChunkSize)) return 0;
    const ParameterValues restored = decodeStateChunk(static_cast<const unsigned char*>(data));
    for (int i = 0; i < kParameterCount; ++i) setParameter(i, restored[static_cast<std::size_t>(i)]);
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
