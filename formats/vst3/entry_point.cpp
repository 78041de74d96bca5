// The module's exports: GetPluginFactory everywhere, and on Linux ModuleEntry and ModuleExit,
// which hosts there call first and last. The module keeps nothing between them.
#include "formats/vst3/plugin_factory.h"

#if defined(_WIN32)
// dllexport; 32-bit builds link with --kill-at, so the name carries no @0 of __stdcall.
#define MISTVALE_EXPORT extern "C" __declspec(dllexport)
#else
#define MISTVALE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

MISTVALE_EXPORT mistvale::formats::vst3::IPluginFactory* VST3_CALL GetPluginFactory()
{
    return mistvale::formats::vst3::mistvaleFactory();
}

#if !defined(_WIN32)
MISTVALE_EXPORT bool ModuleEntry(void*)
{
    return true;
}

MISTVALE_EXPORT bool ModuleExit()
{
    return true;
}
#endif
