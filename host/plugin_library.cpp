#include "host/plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

std::unique_ptr<PluginLibrary> PluginLibrary::load(const std::string& path, std::string* error)
{
#if defined(_WIN32)
    void* handle = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (!handle && error) *error = "LoadLibrary failed with error " + std::to_string(GetLastError());
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) *error = dlerror();
#endif
    return handle ? std::unique_ptr<PluginLibrary>(new PluginLibrary(handle)) : nullptr;
}

PluginLibrary::~PluginLibrary()
{
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

PluginEntryProc PluginLibrary::entryPoint(const char* name) const
{
#if defined(_WIN32)
    return reinterpret_cast<PluginEntryProc>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)));
#else
    return reinterpret_cast<PluginEntryProc>(dlsym(handle, name));
#endif
}
