// Plug-in files that fail a host in one way each, chosen by BROKEN_KIND at build time:
// 1 exports no entry point, 2 returns no effect, 3 returns a record with the wrong magic
// number, 4 is a well-formed effect with one input and one output.
#include "formats/vst2/aeffect.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

#if BROKEN_KIND == 1
EXPORT int notAnEntryPoint()
{
    return 0;
}
#else
namespace mistvale::tests {

using namespace formats::vst2;

namespace {

VstIntPtr VSTCALLBACK dispatcher(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}
void VSTCALLBACK process(AEffect*, float**, float**, VstInt32) {}
void VSTCALLBACK setParameter(AEffect*, VstInt32, float) {}
float VSTCALLBACK getParameter(AEffect*, VstInt32)
{
    return 0.0f;
}

AEffect record()
{
    AEffect e{};
    e.magic = BROKEN_KIND == 3 ? 0x12345678 : kEffectMagic;
    e.dispatcher = dispatcher;
    e.process = process;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.numInputs = 1;
    e.numOutputs = 1;
    e.flags = effFlagsCanReplacing;
    e.uniqueID = fourCharCode('b', 'r', 'k', 'n');
    e.processReplacing = process;
    return e;
}

AEffect effect = record();

}  // namespace
}  // namespace mistvale::tests

EXPORT mistvale::formats::vst2::AEffect* VSTPluginMain(mistvale::formats::vst2::audioMasterCallback)
{
    return BROKEN_KIND == 2 ? nullptr : &mistvale::tests::effect;
}
#endif
