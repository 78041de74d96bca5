// The library's entry point, exported as VSTPluginMain and under the older name main.
#include "formats/vst2/create_effect_instance.h"

// The plug-in's instances take the fastest path the processor runs. A test build of the module
// names one instead (formats/vst2/CMakeLists.txt builds one on the SSE2 path), so that the tests
// of the built file run the SSE2 path on a machine with AVX too.
#ifndef MISTVALE_ENGINE_PATH
#define MISTVALE_ENGINE_PATH mistvale::dsp::fastestPath()
#endif

#if defined(_WIN32)
#include <windows.h>
#define MISTVALE_EXPORT extern "C"  // exported by name in mistvale.def
#else
#define MISTVALE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using mistvale::formats::vst2::AEffect;
using mistvale::formats::vst2::audioMasterCallback;

MISTVALE_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster)
{
    using namespace mistvale::formats::vst2;
    if (!audioMaster) return nullptr;
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster, MISTVALE_ENGINE_PATH);
    return effect ? effect->getAeffect() : nullptr;
}

#if defined(_WIN32)
// The .def file exports main as a second name of VSTPluginMain.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
#else
// A C++ function cannot be called main, so the second name is given at the assembler level.
MISTVALE_EXPORT AEffect* legacyMain(audioMasterCallback audioMaster) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
#endif
