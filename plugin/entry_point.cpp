// The library's entry point, exported as VSTPluginMain and under the older name main.
#include "plugin/mistvale.h"

#include <cstring>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#define MISTVALE_EXPORT extern "C"  // exported by name in mistvale.def
#else
#define MISTVALE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Zero-filled storage, so every field that construction does not set starts at zero. If any
// part of construction fails, what was built is released and there is no instance.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster) noexcept
{
    void* storage = ::operator new(sizeof(Mistvale), std::nothrow);
    if (!storage) return nullptr;
    std::memset(storage, 0, sizeof(Mistvale));
    try {
        return new (storage) Mistvale(audioMaster);
    } catch (...) {
        ::operator delete(storage);
        return nullptr;
    }
}

MISTVALE_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster)
{
    if (!audioMaster) return nullptr;
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster);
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
