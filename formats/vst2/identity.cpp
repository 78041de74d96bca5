/*
 * Answers the host's identity questions from fixed constants; canDo instead searches canDoSet,
 * which the constructor has to fill first.
 */
#include "formats/vst2/identity.h"

#include "formats/vst2/bounded_text.h"
#include "formats/vst2/mistvale.h"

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
    // The set's std::less<> compares a string_view directly, so no std::string is built for the
    // lookup.
    return canDoSet.find(std::string_view(text)) != canDoSet.end() ? 1 : -1;
}
