/*
 * Maps the host's parameter index to one of five atomic floats and serves reads, writes and texts
 * from it. An index outside the table reads 0 and changes or writes nothing, because parameter()
 * then gives null and inRange() fails.
 */
#include "dsp/parameters.h"

#include "formats/vst2/bounded_text.h"
#include "formats/vst2/mistvale.h"

namespace {
bool inRange(VstInt32 index)
{
    return index >= 0 && index < kParameterCount;
}
}  // namespace

Mistvale::Parameter* Mistvale::parameter(VstInt32 index)
{
    // The order decides which value an index reaches, 0 being replace and 4 dryWet, and has to
    // agree with kParameters, which gives the names.
    Parameter* const members[kParameterCount] = {&replace, &derez, &filter, &wider, &dryWet};
    return inRange(index) ? members[index] : nullptr;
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
    if (inRange(index)) copyBoundedText(text, kParameters[index].name, kVstMaxParamStrLen);
}

void Mistvale::getParameterLabel(VstInt32 index, char* label)
{
    if (inRange(index)) copyBoundedText(label, "", kVstMaxParamStrLen);
}

void Mistvale::getParameterDisplay(VstInt32 index, char* text)
{
    if (const Parameter* p = parameter(index))
        float2string(p->load(std::memory_order_relaxed), text, kVstMaxParamStrLen);
}
