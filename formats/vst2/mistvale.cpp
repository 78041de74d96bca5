#include "formats/vst2/mistvale.h"

#include "dsp/engine/reverb_block.h"
#include "formats/vst2/bounded_text.h"
#include "formats/vst2/identity.h"

Mistvale::Mistvale(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, 0, kParameterCount), replace(kParameters[0].defaultValue),
      derez(kParameters[1].defaultValue), filter(kParameters[2].defaultValue), wider(kParameters[3].defaultValue),
      dryWet(kParameters[4].defaultValue)
{
    engine.initialise();
    for (const char* capability : kCapabilities) canDoSet.insert(capability);
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueId);
    canProcessReplacing(true);
    canDoubleReplacing(true);
    programsAreChunks(true);
    copyBoundedText(programName, kDefaultProgramName, kVstMaxProgNameLen);
}

ParameterValues Mistvale::parameterValues() const
{
    constexpr auto relaxed = std::memory_order_relaxed;
    return {replace.load(relaxed), derez.load(relaxed), filter.load(relaxed), wider.load(relaxed),
            dryWet.load(relaxed)};
}

void Mistvale::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    runReverbBlock<float>(engine, parameterValues(), getSampleRate(), inputs, outputs, sampleFrames);
}

void Mistvale::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    runReverbBlock<double>(engine, parameterValues(), getSampleRate(), inputs, outputs, sampleFrames);
}
