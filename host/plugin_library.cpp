#include "host/plugin_library.h"

#include <initializer_list>
#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace mistvale::host {

using namespace formats::vst2;

std::unique_ptr<PluginLibrary> PluginLibrary::load(const std::string& path, std::string* error)
{
    // The loader's own messages for these two are cryptic or absent ("cannot open shared object
    // file" also covers a missing dependency), so say plainly what is wrong with the path itself.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (error) *error = "no such file";
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        if (error) *error = "not a file";
        return nullptr;
    }
    // A bare file name means the file just found in the current folder; the loaders would search
    // their library paths for it instead, and perhaps load another file of that name.
#if defined(_WIN32)
    const bool bare = path.find_first_of("/\\:") == std::string::npos;
    const std::string file = bare ? ".\\" + path : path;
    void* handle = reinterpret_cast<void*>(LoadLibraryA(file.c_str()));
    if (!handle && error) *error = "LoadLibrary failed with error " + std::to_string(GetLastError());
#else
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char* reason = dlerror();
        *error = std::string("not a loadable shared library (") + (reason ? reason : "unknown reason") + ")";
    }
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

void* PluginLibrary::symbol(const char* name) const
{
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

PluginEntryProc PluginLibrary::entryPoint(const char* name) const
{
    return reinterpret_cast<PluginEntryProc>(symbol(name));
}

const char* PluginLibrary::entryName() const
{
    for (const char* name : {"VSTPluginMain", "main"}) {
        if (entryPoint(name)) return name;
    }
    return nullptr;
}

}  // namespace mistvale::host
